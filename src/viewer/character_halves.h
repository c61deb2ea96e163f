// Which half of a double-size character a cell shows. The terminal's memory
// holds, in every cell a double-width or double-height character covers,
// the character and its size; its character generator tells the halves
// apart from the neighbouring cells as it draws. The three rules here are
// how a Minitel 1B's generator was measured to draw its memory, the least
// certain part of that measurement: each is kept on its own, as measured.
#pragma once

#include "viewer/minitel_screen.h"

namespace miralux::viewer {

inline bool IsWide(const TerminalCell& cell) { return (cell.size & kDoubleWidth) != 0; }
inline bool IsTall(const TerminalCell& cell) { return (cell.size & kDoubleHeight) != 0; }

// Double-width halves pair up from the left, as measured: a cell that
// follows the first half of a double-width (or double-size) character shows
// that character's right half, whatever was written into it, and is the
// first half of nothing; a double-width cell that follows no first half is
// a first half, of its own character. `first_half` is the column of the
// first half the next cell follows, -1 for none; it moves past `col`.
inline void PairWidthHalves(const TerminalCell& cell, int col, int& first_half) {
  first_half = first_half < 0 && IsWide(cell) ? col : -1;
}

// A double-width or double-size character written at column 39, the first
// half of nothing there, is drawn at normal width (a double-size one as
// double height only), as measured.
inline uint8_t SizeAtLastColumn(uint8_t size) { return static_cast<uint8_t>(size & ~kDoubleWidth); }

// Double-height halves pair up from the top, as measured: a double-height
// cell shows the lower half of its character only when the cell above shows
// an upper half, and its upper half otherwise, so that overwriting an upper
// half turns the lower half under it into an upper half.
inline bool ShowsUpperHalf(const ScreenCells& cells, int col, int row) {
  bool upper = true;  // a double-height cell with no double-height cell above
  for (int r = row - 1; r >= 0 && IsTall(cells[r][col]); --r) upper = !upper;
  return upper;
}

}  // namespace miralux::viewer
