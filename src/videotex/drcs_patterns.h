// DRCS character patterns on their way to the terminal: the packed form of
// a 10-byte pattern in a definition, and the on-the-fly loading of a DRCS
// character just before a cell shows it.
#pragma once

#include <cstdint>
#include <string>

#include "videotex/encoder_state.h"
#include "videotex/screen_model.h"

namespace miralux {

// The 80 pixels of a pattern (one byte per row, bit 7 leftmost, row 0 first)
// cut into 6-bit groups, the 14th holding the last 2 bits in its upper bits,
// each sent as 0x40 + group; trailing 0x40 bytes are dropped, so an all-zero
// pattern packs to nothing. At most 14 bytes.
std::string PackPattern(const uint8_t pattern[kPatternBytes]);

// Appends the definition of DRCS code c of the set, taken from the pattern
// source, unless the terminal already holds that pattern (an all-zero
// terminal pattern is always loaded again). The set's definition header goes
// first when no header was sent yet or the last one was for the other set.
// Nothing for codes outside 0x21..0x7E or below the set's range.
void LoadGlyph(EncoderState& state, std::string& codes, GlyphSet set, uint8_t c);

}  // namespace miralux
