// Attribute planning: for one cell and one assumed terminal state, which
// attribute codes are needed first and their exact byte cost, how the cell
// will really look (a text character shows the zone it stands in, a space
// may become a delimiter) and which attributes are in force afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "videotex/cell_plan.h"
#include "videotex/encoder_state.h"

namespace miralux {

// Plans the cell (col, row, ch) wanted with attributes a (its delimiter bit
// asks for a delimiter) from the terminal state `current`. Reads the model
// cell left of the cell and the switches OSG and OST; changes nothing.
// Returns kind Relative, no moves, total cost 0.
CellPlan PlanAttributes(const EncoderState& state, uint8_t col, uint8_t row, uint8_t ch,
                        CellAttributes a, CellAttributes current);

// Appends the codes of the groups in mask with the values of a, in the
// terminal's order: set, masking, background, lining, foreground, flashing,
// size, inverse. Writes exactly the attribute cost the plan announced.
void EmitAttributes(std::string& codes, AttributeMask mask, CellAttributes a);

}  // namespace miralux
