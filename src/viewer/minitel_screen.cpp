#include "viewer/minitel_screen.h"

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

}  // namespace

ShownCell ShowCell(const MinitelScreen& screen, int col, int row) {
  const auto& cells = screen.cells[row];
  Zone zone;
  for (int i = 0; i <= col; ++i) PassCell(cells[i], zone);
  const TerminalCell& cell = cells[col];
  ShownCell shown{cell, zone, cell.foreground, zone.background, zone.masked, false};
  if (IsMosaicSet(cell.set)) {
    shown.paper = cell.background;
  } else {
    // The lining holds for the characters after the delimiter, not for the
    // delimiter itself.
    shown.underlined = zone.lining && !cell.delimiter;
    if (cell.inverse) {
      shown.ink = zone.background;
      shown.paper = cell.foreground;
    }
  }
  return shown;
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
