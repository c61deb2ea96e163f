// The screen as text for a UTF-8 terminal with 24-bit colour: one character
// a cell, the cell's ink and paper as foreground and background colours.
// Text characters are written as themselves (a double-size one in the cell
// of its lower left part, its other cells blank); every other cell
// (mosaics, DRCS characters, DEL) as its 2 x 3 coverage in the Unicode
// sextants (U+1FB00..U+1FB3B), with the space, the full block and the left
// and right half blocks for the four patterns the sextants leave out. Or
// the drawn pixels themselves in half blocks.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/minitel_screen.h"
#include "viewer/screen_image.h"

namespace miralux::viewer {

// The six blocks a cell's ink covers (at least half of each block's
// pixels), bit 0 top left ... bit 5 bottom right.
uint8_t CellCoverage(const MinitelScreen& screen, int col, int row);
uint8_t ShownCoverage(const MinitelScreen& screen, const ShownCell& shown);

// The UTF-8 character that draws six blocks.
std::string SextantOf(uint8_t blocks);

// All 25 rows, each ending with the colours reset and a line end.
std::string PreviewScreen(const MinitelScreen& screen, bool in_colour);

// The drawn screen with the upper half block (U+2580), two pixel rows a
// character (its foreground the upper pixel, its background the lower),
// 320 characters by 125 lines, each line ending with the colours reset and
// a line end: what every UTF-8 terminal with 24-bit colour shows.
std::string PreviewHalfBlocks(const ScreenImage& image, bool in_colour);

}  // namespace miralux::viewer
