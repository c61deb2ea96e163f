#include "viewer/decoder_parts.h"

namespace miralux::viewer::decoding {

// Writes one character at the cursor and moves past it.
void WriteCharacter(MinitelTerminal& t, const WrittenCharacter& c) {
  uint8_t size = IsMosaicSet(c.set) ? kNormalSize : t.attributes.size;
  // No room above rows 0 and 1: double height and double size show normal.
  if (t.row < 2 && (size & kDoubleHeight)) size = kNormalSize;
  const TerminalCell cell = MakeCell(t, c, size);
  const bool wide = (size & kDoubleWidth) != 0;
  // A double-width character in the last column is not shown at all.
  if (!wide || t.col < kLastScreenColumn) {
    const int rows = (size & kDoubleHeight) ? 2 : 1;
    for (int part = 0; part < rows; ++part) {
      for (int half = 0; half < (wide ? 2 : 1); ++half) {
        TerminalCell piece = cell;
        piece.upper = part == 1;
        piece.right = half == 1;
        StoreCell(t, t.col + half, t.row - part, piece);
      }
    }
  }
  t.last = c;
  t.last.valid = true;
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

// REP: the last character received, its code read again in the set now in
// force (a G2 character stays one, with or without its diacritic).
void Repeat(MinitelTerminal& t, int count) {
  if (!t.last.valid) return;
  WrittenCharacter c = t.last;
  if (c.set != CharacterSet::kG2) {
    c.set = CurrentSet(t);
    if (c.set != CharacterSet::kG0) c.accent = 0;
  }
  for (int i = 0; i < count; ++i) WriteCharacter(t, c);
}

// CAN: spaces of the current set from the cursor to the end of the row,
// with the attributes in force: none of them is a delimiter, so zone
// attributes still waiting for theirs do not show in them.
void ClearToEndOfRow(MinitelTerminal& t) {
  WrittenCharacter space;
  space.code = kSpace;
  space.set = CurrentSet(t);
  const TerminalCell cell = MakeCell(t, space, kNormalSize, false);
  for (int col = t.col; col <= kLastScreenColumn; ++col) StoreCell(t, col, t.row, cell);
}

}  // namespace miralux::viewer::decoding
