// The videotex encoder: turns cell writes (this character, with these
// attributes, at this column and row) into the shortest code sequence its
// rules find. It keeps the screen model and the terminal's state, costs
// attribute codes and cursor positionings, and holds back runs of identical
// characters so that they go out as REP or, for spaces that end a row, as
// CAN. Every operation returns the codes to send, which the caller passes to
// the output sink before the next call. Code strings may be of any length.
#pragma once

#include <cstdint>
#include <string>

#include "videotex/cell_attributes.h"
#include "videotex/cell_plan.h"
#include "videotex/encoder_state.h"

namespace miralux {

// Writes one cell. col 0..39, row 0..24. ch: for text a PC character (code
// page 437), for mosaics 0x20 + the 6-bit block pattern or a G1 code (0x7F
// is the full block), for DRCS cells the DRCS code; 0 and 0xB0 write
// nothing. a: the wanted attributes; its delimiter bit forces a space to be
// a delimiter.
std::string PutCell(EncoderState& state, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a);

// Sends the pending run (a run of spaces that reaches the row's end becomes
// CAN, or a single space).
std::string FlushPending(EncoderState& state);

// FlushPending, then LF: the cursor goes one row down, the model scrolls when
// it passes row 24. For roll mode.
std::string NewLine(EncoderState& state);

// FlushPending, then the standard G0 and G1 designations where the DRCS sets
// are designated. Once at the end of a picture.
std::string FinishCodes(EncoderState& state);

// Sends the pending run before the cell (col, row, ch, a) is written with the
// plan d: as REP where that is shorter, or, when ORC allows and it is
// cheaper, replaces a run of spaces that ends the row by CAN and d by a plan
// from the run's start. positioned: the caller writes d's positioning itself.
void FlushRun(EncoderState& state, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a,
              CellPlan& d, std::string& codes, bool positioned);

}  // namespace miralux
