// Cursor positioning: the cheapest way to bring the terminal's cursor to a
// cell, among single-step moves (BS HT LF VT), CR, RS, US row column and CSI
// sequences, each costed in bytes together with the attribute codes the
// cell needs after it (US and RS reset the attributes); and the writing of
// the chosen form.
#pragma once

#include <cstdint>
#include <string>

#include "videotex/cell_plan.h"
#include "videotex/encoder_state.h"

namespace miralux {

// Single-step moves from (fc, fr) to (tc, tr). With wrap on, a column move
// of more than half the row goes the other way round through the row's end,
// and with DC a row move of more than half the page wraps between rows 24
// and 1. Reads DC.
CursorMoves CountMoves(const EncoderState& state, uint8_t fc, uint8_t fr, uint8_t tc,
                       uint8_t tr, bool wrap);

// Moves inside the status row.
CursorMoves CountRowMoves(uint8_t fc, uint8_t tc);

// Counts of 5 or more become one CSI sequence each (4 bytes below 10, 5 from
// 10); counts up to 4 stay single steps.
CursorMoves UseCsiMoves(CursorMoves moves);

// The cheapest positioning from (fc, fr) to (tc, tr): a copy of plan_b (made
// from the reset attributes) when the chosen kind resets them, otherwise of
// plan_a, with kind, moves and total cost filled in. Candidates are tried in
// a fixed order and a later one wins only when strictly cheaper. Reads CSI
// and DC.
CellPlan PlanPosition(const EncoderState& state, uint8_t fc, uint8_t fr, uint8_t tc,
                      uint8_t tr, const CellPlan& plan_a, const CellPlan& plan_b,
                      bool cursor_unknown);

// Appends the prefix of the plan's kind and its moves. StatusRow also marks
// both standard sets as designated (the terminal resets them there).
void EmitPosition(std::string& codes, const CellPlan& plan, EncoderState& state);

}  // namespace miralux
