// The shapes of the terminal's built-in characters, as a Minitel 1B draws
// them: the G0 text set, the G1 mosaics contiguous and separated, the G2
// set, and every character after each of the five diacritics (what the
// terminal shows in that cell, often the bare character). Eight pixels by
// ten a character, one byte a pixel row from the top, bit 7 leftmost.
#pragma once

#include <array>
#include <cstdint>

namespace miralux::viewer {

using Glyph = std::array<uint8_t, 10>;

// G0 0x20..0x7F (0x7F the full block). Codes outside the set give the space.
const Glyph& TextShape(uint8_t code);

// G1 0x20..0x7F, contiguous or separated (the blocks lose their left
// column and their bottom row). Codes 0x40..0x5E show the mosaics of
// 0x60..0x7E, 0x5F the full block.
const Glyph& MosaicShape(uint8_t code, bool separated);

// G2 0x20..0x7F, the characters SS2 brings alone; a code without a
// character of its own shows the low line.
const Glyph& SymbolShape(uint8_t code);

// True for the G2 codes that wait for the character they go with: grave
// 0x41, acute 0x42, circumflex 0x43, diaeresis 0x48 and cedilla 0x4B.
bool IsDiacritic(uint8_t code);

// What a cell shows for a diacritic and the G0 character after it; the bare
// character for a diacritic that is not one of the five.
const Glyph& AccentedShape(uint8_t diacritic, uint8_t code);

// What a cell shows for character code 0, which REP repeats when no
// character has come yet: a small mark in none of the sets.
const Glyph& CodeZeroShape();

// True when the diacritic changes the character's shape (it does over some
// lower-case letters only; capitals, digits and signs show bare).
bool ShowsAccent(uint8_t diacritic, uint8_t code);

}  // namespace miralux::viewer
