#include "viewer/decoder_parts.h"

namespace miralux::viewer::decoding {

// Writes one character at the cursor and moves past it. Every cell the
// character covers holds it with its size, and the half written there; on a
// 1B the character generator tells the halves from the neighbours instead
// (ShowCell). A double-width character at column 39 has that cell alone
// (without the 1B's ways, it is not shown at all).
void WriteCharacter(MinitelTerminal& t, const WrittenCharacter& c) {
  uint8_t size = IsMosaicSet(c.set) ? kNormalSize : t.attributes.size;
  if (size & kDoubleHeight) {
    // No room above row 1: a double-height or double-size character there
    // shows normal size, and on a 1B puts the size back to normal for the
    // characters after it. Row 0 shows it normal size too.
    if (t.row == 1 && t.firmware_1b) t.attributes.size = kNormalSize;
    if (t.row < 2) size = kNormalSize;
  }
  const TerminalCell cell = MakeCell(t, c, size);
  const bool wide = (size & kDoubleWidth) != 0;
  if (t.firmware_1b || !wide || t.col < kLastScreenColumn) {
    const int cols = wide && t.col < kLastScreenColumn ? 2 : 1;
    const int rows = (size & kDoubleHeight) ? 2 : 1;
    for (int part = 0; part < rows; ++part) {
      for (int half = 0; half < cols; ++half) {
        TerminalCell piece = cell;
        piece.upper = part == 1;
        piece.right = half == 1;
        StoreCell(t, t.col + half, t.row - part, piece);
      }
    }
  }
  t.last = c;
  t.received = true;
  AdvancePast(t, size);
}

void WriteCode(MinitelTerminal& t, uint8_t code, uint8_t accent) {
  WrittenCharacter c;
  c.code = code;
  c.accent = accent;
  c.set = CurrentSet(t);
  // A diacritic only goes over a letter of the standard text set.
  if (c.set != CharacterSet::kG0) c.accent = 0;
  WriteCharacter(t, c);
}

// REP: the last character received (code 0 before any), its code read again
// in the set now in force; a G2 character stays one, with or without its
// diacritic, in text mode, and after SO its code is a mosaic.
// Without the 1B's ways, REP before any character repeats nothing and a G2
// character stays one.
void Repeat(MinitelTerminal& t, int count) {
  if (!t.firmware_1b && !t.received) return;
  WrittenCharacter c = t.last;
  if (c.set != CharacterSet::kG2 || (t.mosaic && t.firmware_1b)) {
    c.set = CurrentSet(t);
    if (c.set != CharacterSet::kG0) c.accent = 0;
  }
  for (int i = 0; i < count; ++i) WriteCharacter(t, c);
}

// CAN: spaces of the current set from the cursor to the end of the row,
// with the attributes in force: none of them is a delimiter, so zone
// attributes still waiting for theirs do not show in them. On a 1B, at
// column 39 it clears column 0 of the row as well, and with double height or
// double size selected (in either set), the row above too, from the
// cursor's column.
void ClearToEndOfRow(MinitelTerminal& t) {
  WrittenCharacter space;
  space.code = kSpace;
  space.set = CurrentSet(t);
  const TerminalCell cell = MakeCell(t, space, kNormalSize, false);
  for (int col = t.col; col <= kLastScreenColumn; ++col) StoreCell(t, col, t.row, cell);
  if (!t.firmware_1b) return;
  if (t.col == kLastScreenColumn) StoreCell(t, 0, t.row, cell);
  if ((t.attributes.size & kDoubleHeight) && t.row >= 2) {
    for (int col = t.col; col <= kLastScreenColumn; ++col) StoreCell(t, col, t.row - 1, cell);
  }
}

// SUB: a block filling the cell in the foreground colour, code 0x7F of the
// set in force.
void WriteBlock(MinitelTerminal& t) {
  WrittenCharacter block;
  block.code = kFullBlock;
  block.set = CurrentSet(t);
  WriteCharacter(t, block);
}

}  // namespace miralux::viewer::decoding
