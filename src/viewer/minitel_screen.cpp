#include "viewer/minitel_screen.h"

#include "viewer/character_halves.h"

namespace miralux::viewer {

namespace {

// The zone in force after a cell: a delimiter opens its own zone; a mosaic
// character sets the background of the text after it (separated blocks are
// no underline) and, as a delimiter, the masking.
void PassCell(const TerminalCell& cell, Zone& zone) {
  if (IsMosaicSet(cell.set)) {
    zone.background = cell.background;
    zone.lining = false;
    if (cell.delimiter) zone.masked = cell.masked;
  } else if (cell.delimiter) {
    zone = Zone{cell.background, cell.lining, cell.masked};
  }
}

// The character a cell shows and its half: the right half of the first half
// it follows, or its own character.
ShownCell ShownCharacter(const ScreenCells& cells, int col, int row, int first_half) {
  const ScreenRow& cells_of_row = cells[row];
  ShownCell shown{};
  TerminalCell& cell = shown.cell;
  int column_of_character = col;
  if (first_half >= 0) {
    cell = cells_of_row[first_half];
    cell.right = true;
    shown.narrow_half = !IsWide(cells_of_row[col]);
    column_of_character = first_half;
  } else {
    cell = cells_of_row[col];
    cell.right = false;
    if (col == kLastScreenColumn && IsWide(cell)) cell.size = SizeAtLastColumn(cell.size);
  }
  cell.upper = IsTall(cell) && ShowsUpperHalf(cells, column_of_character, row);
  return shown;
}

// The colours of a cell in the zone in force there.
void Colours(ShownCell& shown, bool firmware_1b) {
  const TerminalCell& cell = shown.cell;
  shown.ink = cell.foreground;
  shown.paper = shown.zone.background;
  shown.concealed = shown.zone.masked;
  shown.underlined = false;
  if (IsMosaicSet(cell.set)) {
    shown.paper = cell.background;
    return;
  }
  // The lining holds for the characters after the delimiter, not for the
  // delimiter itself.
  shown.underlined = shown.zone.lining && !cell.delimiter;
  if (cell.inverse && cell.flashing && firmware_1b) {
    // A flashing character in inverse video: a cell of its foreground colour,
    // the character not seen.
    shown.ink = shown.paper = cell.foreground;
  } else if (cell.inverse) {
    shown.ink = shown.zone.background;
    shown.paper = cell.foreground;
  }
}

// Columns 36 to 38 of the status row show no character, in the background
// that column 35 leaves (38 holds the terminal's own connection letter), and
// hand it on to column 39.
ShownCell ReservedStatusCell(const Zone& zone) {
  ShownCell shown{};
  shown.cell.code = 0x20;
  shown.zone = zone;
  shown.ink = shown.paper = zone.background;
  return shown;
}

}  // namespace

void ShowRow(const MinitelScreen& screen, int row, ShownRow& shown) {
  const ScreenRow& cells = screen.cells[row];
  Zone zone;
  int first_half = -1;
  for (int col = 0; col < kScreenColumns; ++col) {
    ShownCell& cell = shown[col];
    if (screen.firmware_1b && row == 0 && col >= kFirstReservedStatusColumn && col <= kConnectionLetterColumn) {
      cell = ReservedStatusCell(zone);
      PairWidthHalves(cells[col], col, first_half);
      continue;
    }
    PassCell(cells[col], zone);
    if (!screen.firmware_1b) {
      cell = ShownCell{};
      cell.cell = cells[col];  // the half the decoder wrote
      cell.zone = zone;
      Colours(cell, false);
    } else {
      cell = ShownCharacter(screen.cells, col, row, first_half);
      cell.zone = zone;
      Colours(cell, true);
    }
    PairWidthHalves(cells[col], col, first_half);
  }
}

ShownCell ShowCell(const MinitelScreen& screen, int col, int row) {
  ShownRow shown;
  ShowRow(screen, row, shown);
  return shown[col];
}

const DrcsPattern& DrcsPatternOf(const MinitelScreen& screen, const TerminalCell& cell) {
  static const DrcsPattern kUnlit{};
  const bool g0 = cell.set == CharacterSet::kDrcsG0;
  if ((!g0 && cell.set != CharacterSet::kDrcsG1) || cell.code < 0x21 || cell.code > 0x7E) {
    return kUnlit;
  }
  return screen.drcs[g0 ? 0 : 1][cell.code - 0x21];
}

}  // namespace miralux::viewer
