#include "viewer/videotex_decoder.h"

#include <algorithm>

#include "viewer/character_font.h"
#include "viewer/photo_decoder.h"

namespace miralux::viewer {

namespace {

// --- the codes the terminal reads --------------------------------------------
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBs = 0x08;    // cursor left
constexpr uint8_t kHt = 0x09;    // cursor right
constexpr uint8_t kLf = 0x0A;    // cursor down; leaves row 0
constexpr uint8_t kVt = 0x0B;    // cursor up
constexpr uint8_t kFf = 0x0C;    // clear the page, cursor home
constexpr uint8_t kCr = 0x0D;    // column 0
constexpr uint8_t kSo = 0x0E;    // mosaic set (G1)
constexpr uint8_t kSi = 0x0F;    // text set (G0)
constexpr uint8_t kRep = 0x12;   // REP 0x40 + n: the last character n more times
constexpr uint8_t kSep = 0x13;   // SEP x: a keyboard code, nothing to show
constexpr uint8_t kCan = 0x18;   // spaces to the end of the row, cursor unmoved
constexpr uint8_t kSs2 = 0x19;   // one G2 character follows
constexpr uint8_t kSs3 = 0x1D;   // SS3 x: a G3 character, which the terminal does not have
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kRs = 0x1E;    // home: row 1, column 0, attributes reset
constexpr uint8_t kUs = 0x1F;    // US row column (0x40 + row, 0x41 + column)
constexpr uint8_t kSpace = 0x20;

// After ESC.
constexpr uint8_t kDesignateG0 = 0x28;   // ESC 0x28 0x40 standard, ESC 0x28 0x20 0x42 G'0
constexpr uint8_t kDesignateG3 = 0x2B;
constexpr uint8_t kDesignationDrcs = 0x20;  // intermediate byte of a DRCS designation
constexpr uint8_t kStandardG0 = 0x40;
constexpr uint8_t kDrcsG0 = 0x42;
constexpr uint8_t kStandardG1 = 0x63;
constexpr uint8_t kDrcsG1 = 0x43;
constexpr uint8_t kFirstIntermediate = 0x20;  // ESC, a byte 0x20..0x2F, then a final byte
constexpr uint8_t kScreenAttribute = 0x23;    // ESC 0x23 0x20 x: whole-screen attributes, not kept
constexpr uint8_t kLastIntermediate = 0x2F;
constexpr uint8_t kPro1 = 0x39;  // ESC 0x39 x
constexpr uint8_t kPro2 = 0x3A;  // ESC 0x3A x y
constexpr uint8_t kPro3 = 0x3B;  // ESC 0x3B x y z
constexpr uint8_t kCsi = 0x5B;   // ESC 0x5B: parameters and a final byte

// Protocol functions.
constexpr uint8_t kProReset = 0x7F;         // PRO1 reset: roll mode off
constexpr uint8_t kProStart = 0x69;         // PRO2 start function
constexpr uint8_t kProStop = 0x6A;          // PRO2 stop function
constexpr uint8_t kProTransparency = 0x66;  // PRO2 0x66 n: n bytes passed by unread
constexpr uint8_t kProRoll = 0x43;          // function: roll mode

// Serial attribute codes, ESC 0x40..0x5F.
constexpr uint8_t kForegroundFirst = 0x40;  // 0x40..0x47 colour numbers 0..7
constexpr uint8_t kFlashing = 0x48;
constexpr uint8_t kSteady = 0x49;
constexpr uint8_t kSizeFirst = 0x4C;        // 0x4C normal, 0x4D double height,
constexpr uint8_t kSizeLast = 0x4F;         // 0x4E double width, 0x4F double size
constexpr uint8_t kBackgroundFirst = 0x50;  // 0x50..0x57
constexpr uint8_t kMask = 0x58;
constexpr uint8_t kLiningOff = 0x59;
constexpr uint8_t kLiningOn = 0x5A;
constexpr uint8_t kInverseOff = 0x5C;
constexpr uint8_t kInverseOn = 0x5D;
constexpr uint8_t kUnmask = 0x5F;

// US addressing.
constexpr uint8_t kUsRowBase = 0x40;     // 0x40 + row 0..24
constexpr uint8_t kUsColumnBase = 0x41;  // 0x41 + column 0..39
constexpr uint8_t kUsDrcs = 0x23;        // US 0x23: DRCS loading
constexpr uint8_t kDigit0 = 0x30;        // US 0x3r 0x3r: the row in decimal, column 0

// DRCS loading: US 0x23 0x20 0x20 0x20 set size, then US 0x23 c, and per
// character 0x30 and up to 14 pattern bytes of 6 bits (0x40 + bits).
constexpr uint8_t kDrcsCharacterStart = 0x30;
constexpr uint8_t kPatternFirst = 0x40;
constexpr int kPatternBitsPerByte = 6;
constexpr int kPatternBits = kDrcsPatternBytes * 8;  // 80

// CSI final bytes.
constexpr uint8_t kCsiUp = 0x41;
constexpr uint8_t kCsiDown = 0x42;
constexpr uint8_t kCsiRight = 0x43;
constexpr uint8_t kCsiLeft = 0x44;
constexpr uint8_t kCsiPosition = 0x48;
constexpr uint8_t kCsiEraseScreen = 0x4A;
constexpr uint8_t kCsiEraseRow = 0x4B;
constexpr uint8_t kCsiInsertRows = 0x4C;
constexpr uint8_t kCsiDeleteRows = 0x4D;
constexpr uint8_t kCsiDeleteCharacters = 0x50;
constexpr uint8_t kCsiInsertCharacters = 0x40;
constexpr uint8_t kCsiSeparator = 0x3B;
constexpr uint16_t kCsiLargest = 999;

// JPEG markers: the prefix, start and end of image, start of scan, the
// restart markers, and the codes without a length field.
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kFirstSegmentMarker = 0xC0;  // the fourth byte of a photo's start
constexpr std::size_t kLongestPhoto = 16 << 20;  // bytes of JPEG data kept

constexpr TerminalCell kBlank = kClearedCell;

// --- the screen ----------------------------------------------------------------

void ResetAttributes(MinitelTerminal& t) {
  const bool masked = t.attributes.masked;
  t.attributes = SerialAttributes{};
  t.attributes.masked = masked;
  t.mosaic = false;
  t.zone_pending = 0;
}

// Stores a written cell, except in the columns of the status row that the
// terminal keeps for itself.
void StoreCell(MinitelTerminal& t, int col, int row, const TerminalCell& cell) {
  if (row == 0 && col >= kFirstReservedStatusColumn) return;
  t.screen.cells[row][col] = cell;
}

void ClearRows(MinitelScreen& screen, int first, int last) {
  for (int row = first; row <= last; ++row) screen.cells[row].fill(kBlank);
}

// Rows 1..24 move up one row; row 24 is blank. Row 0 stays.
void ScrollUp(MinitelScreen& screen) {
  std::move(screen.cells.begin() + 2, screen.cells.end(), screen.cells.begin() + 1);
  screen.cells[kLastScreenRow].fill(kBlank);
}

// Rows 1..24 move down one row; row 1 is blank.
void ScrollDown(MinitelScreen& screen) {
  std::move_backward(screen.cells.begin() + 1, screen.cells.end() - 1, screen.cells.end());
  screen.cells[1].fill(kBlank);
}

// --- cursor moves ------------------------------------------------------------

void Down(MinitelTerminal& t) {
  if (t.row == 0) {  // LF leaves row 0 for where the cursor was
    t.col = t.saved_col;
    t.row = t.saved_row;
    t.attributes = t.saved_attributes;
    t.mosaic = t.saved_mosaic;
    t.zone_pending = 0;
    return;
  }
  if (t.row < kLastScreenRow) {
    ++t.row;
  } else if (t.roll) {
    ScrollUp(t.screen);
  } else {
    t.row = 1;
  }
}

void Up(MinitelTerminal& t) {
  if (t.row == 0) return;
  if (t.row > 1) {
    --t.row;
  } else if (t.roll) {
    ScrollDown(t.screen);
  } else {
    t.row = kLastScreenRow;
  }
}

void Left(MinitelTerminal& t) {
  if (t.col > 0) {
    --t.col;
  } else if (t.row != 0) {
    t.col = kLastScreenColumn;
    Up(t);
  }
}

void Right(MinitelTerminal& t) {
  if (t.col < kLastScreenColumn) {
    ++t.col;
  } else if (t.row != 0) {
    t.col = 0;
    Down(t);
  }
}

// Past a written character: a character that ends its row takes the cursor
// to the next row at once, two rows down after a double-height character.
void AdvancePast(MinitelTerminal& t, uint8_t size) {
  t.col += (size & kDoubleWidth) ? 2 : 1;
  if (t.col <= kLastScreenColumn) return;
  if (t.row == 0) {  // the status row does not wrap
    t.col = kLastScreenColumn;
    return;
  }
  t.col = 0;
  const bool tall = (size & kDoubleHeight) != 0;
  t.row += tall ? 2 : 1;
  if (t.row <= kLastScreenRow) return;
  if (t.roll) {
    for (; t.row > kLastScreenRow; --t.row) ScrollUp(t.screen);
  } else {
    t.row = tall ? 2 : 1;
  }
}

// US and RS: the cursor placed, the attributes reset. Entering row 0 from
// another row keeps where the cursor was for the LF that leaves it, and
// designates the standard sets (as a Minitel 2 shows its status row); a US
// within row 0 does neither.
void PlaceWithReset(MinitelTerminal& t, int col, int row) {
  if (row == 0 && t.row != 0) {
    t.saved_col = t.col;
    t.saved_row = t.row;
    t.saved_attributes = t.attributes;
    t.saved_mosaic = t.mosaic;
    t.g0_drcs = t.g1_drcs = false;
  }
  t.col = col;
  t.row = row;
  ResetAttributes(t);
}

// --- writing characters --------------------------------------------------------

// The set a character code of the current mode comes from.
CharacterSet CurrentSet(const MinitelTerminal& t) {
  if (t.mosaic) return t.g1_drcs ? CharacterSet::kDrcsG1 : CharacterSet::kG1;
  return t.g0_drcs ? CharacterSet::kDrcsG0 : CharacterSet::kG0;
}

// The cell a character writes, with the attributes in force; a space
// (unless `may_delimit` is false) consumes the zone attributes waiting for
// their delimiter.
TerminalCell MakeCell(MinitelTerminal& t, const WrittenCharacter& c, uint8_t size, bool may_delimit = true) {
  const SerialAttributes& a = t.attributes;
  TerminalCell cell;
  cell.code = c.code;
  cell.accent = c.accent;
  cell.set = c.set;
  cell.foreground = a.foreground;
  cell.flashing = a.flashing;
  cell.size = size;
  const bool delimiter = may_delimit && c.code == kSpace && c.set != CharacterSet::kG2 && t.zone_pending != 0;
  if (delimiter) t.zone_pending = 0;
  if (IsMosaicSet(c.set)) {
    cell.background = a.background;  // serial for mosaics
    cell.lining = a.lining;          // separated blocks
    if (delimiter) {
      cell.delimiter = true;
      cell.masked = a.masked;
    }
  } else {
    cell.inverse = a.inverse;
    if (delimiter) {
      cell.delimiter = true;
      cell.background = a.background;
      cell.lining = a.lining;
      cell.masked = a.masked;
    }
  }
  return cell;
}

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

// --- ESC sequences ---------------------------------------------------------------

void SerialAttribute(MinitelTerminal& t, uint8_t code) {
  SerialAttributes& a = t.attributes;
  if (code >= kForegroundFirst && code < kForegroundFirst + 8) {
    a.foreground = static_cast<Colour>(code - kForegroundFirst);
  } else if (code >= kBackgroundFirst && code < kBackgroundFirst + 8) {
    // A zone attribute of text, serial for mosaics.
    if (t.mosaic) {
      t.zone_pending &= static_cast<uint8_t>(~kPendingBackground);
    } else if (!(t.zone_pending & kPendingBackground)) {
      t.background_before = a.background;
      t.zone_pending |= kPendingBackground;
    }
    a.background = static_cast<Colour>(code - kBackgroundFirst);
  } else if (code == kFlashing || code == kSteady) {
    a.flashing = code == kFlashing;
  } else if (code >= kSizeFirst && code <= kSizeLast) {
    if (!t.mosaic) a.size = static_cast<uint8_t>(code - kSizeFirst);
  } else if (code == kMask || code == kUnmask) {
    a.masked = code == kMask;
    t.zone_pending |= kPendingMasking;
  } else if (code == kLiningOff || code == kLiningOn) {
    a.lining = code == kLiningOn;
    if (!t.mosaic) t.zone_pending |= kPendingLining;
  } else if (code == kInverseOff || code == kInverseOn) {
    if (!t.mosaic) a.inverse = code == kInverseOn;
  } else if (code == 0x4A || code == 0x4B || code == 0x5E) {
    t.undrawn |= kUndrawnBackground;  // incrustation and transparent background: not drawn
  }
}

void Protocol(MinitelTerminal& t) {
  const uint8_t prefix = t.sequence[0];
  const uint8_t x = t.sequence[1];
  const uint8_t y = t.sequence[2];
  if (prefix == kPro1 && x == kProReset) {
    t.roll = false;
  } else if (prefix == kPro2 && y == kProRoll && (x == kProStart || x == kProStop)) {
    t.roll = x == kProStart;
  } else if (prefix == kPro2 && x == kProTransparency && y > 0) {
    t.skip_left = y;
    t.state = DecodeState::kTransparent;
  }
}

uint16_t CsiParameter(const MinitelTerminal& t, int i, uint16_t absent) {
  if (i >= t.csi_count || t.csi_parameters[i] == 0) return absent;
  return t.csi_parameters[i];
}

void EraseCells(MinitelScreen& screen, int row, int first, int last) {
  for (int col = first; col <= last; ++col) screen.cells[row][col] = kBlank;
}

void Csi(MinitelTerminal& t, uint8_t final) {
  const int n = CsiParameter(t, 0, 1);
  const int first_row = t.row == 0 ? 0 : 1;
  auto& cells = t.screen.cells;
  switch (final) {
    case kCsiUp:
      if (t.row != 0) t.row = std::max(1, t.row - n);
      break;
    case kCsiDown:
      if (t.row != 0) t.row = std::min<int>(kLastScreenRow, t.row + n);
      break;
    case kCsiRight: t.col = std::min<int>(kLastScreenColumn, t.col + n); break;
    case kCsiLeft: t.col = std::max(0, t.col - n); break;
    case kCsiPosition:
      t.row = std::clamp<int>(CsiParameter(t, 0, 1), 1, kLastScreenRow);
      t.col = std::clamp<int>(CsiParameter(t, 1, 1) - 1, 0, kLastScreenColumn);
      break;
    case kCsiEraseScreen: {
      const int how = t.csi_count > 0 ? t.csi_parameters[0] : 0;
      if (how == 0 || how == 2) {
        EraseCells(t.screen, t.row, how == 0 ? t.col : 0, kLastScreenColumn);
        if (t.row != 0) ClearRows(t.screen, t.row + 1, kLastScreenRow);
      }
      if (how == 1 || how == 2) {
        if (t.row != 0) ClearRows(t.screen, first_row, t.row - 1);
        EraseCells(t.screen, t.row, 0, how == 1 ? t.col : kLastScreenColumn);
      }
      break;
    }
    case kCsiEraseRow: {
      const int how = t.csi_count > 0 ? t.csi_parameters[0] : 0;
      if (how == 0) EraseCells(t.screen, t.row, t.col, kLastScreenColumn);
      if (how == 1) EraseCells(t.screen, t.row, 0, t.col);
      if (how == 2) EraseCells(t.screen, t.row, 0, kLastScreenColumn);
      break;
    }
    case kCsiDeleteCharacters: {
      auto& row = cells[t.row];
      const int count = std::min(n, kScreenColumns - t.col);
      std::move(row.begin() + t.col + count, row.end(), row.begin() + t.col);
      std::fill(row.end() - count, row.end(), kBlank);
      break;
    }
    case kCsiInsertCharacters: {
      auto& row = cells[t.row];
      const int count = std::min(n, kScreenColumns - t.col);
      std::move_backward(row.begin() + t.col, row.end() - count, row.end());
      std::fill(row.begin() + t.col, row.begin() + t.col + count, kBlank);
      break;
    }
    case kCsiDeleteRows:
    case kCsiInsertRows: {
      if (t.row == 0) break;
      const int count = std::min(n, kScreenRows - t.row);
      auto from = cells.begin() + t.row;
      if (final == kCsiDeleteRows) {
        std::move(from + count, cells.end(), from);
        for (auto it = cells.end() - count; it != cells.end(); ++it) it->fill(kBlank);
      } else {
        std::move_backward(from, cells.end() - count, cells.end());
        for (auto it = from; it != from + count; ++it) it->fill(kBlank);
      }
      t.col = 0;
      break;
    }
    case 0x68:  // h: CSI 4h, insert mode, is not followed
      if (t.csi_count > 0 && t.csi_parameters[0] == 4) t.undrawn |= kUndrawnInsertMode;
      break;
    default: break;  // the others show nothing here
  }
}

// --- DRCS loading ------------------------------------------------------------------

// Stores the character being defined (its missing bytes unlit) and moves on.
void FinishDrcsCharacter(MinitelTerminal& t) {
  if (!t.drcs_started) return;
  if (t.drcs_set >= 0 && t.drcs_code >= 0x21 && t.drcs_code <= 0x7E) {
    t.screen.drcs[t.drcs_set][t.drcs_code - 0x21] = t.drcs_pattern;
  }
  ++t.drcs_code;
  t.drcs_started = false;
}

void DrcsPatternByte(MinitelTerminal& t, uint8_t byte) {
  if (!t.drcs_started) return;
  const int first_bit = t.drcs_bytes * kPatternBitsPerByte;
  if (first_bit >= kPatternBits) return;  // more than 14 bytes: the rest is not read
  ++t.drcs_bytes;
  const uint8_t bits = static_cast<uint8_t>(byte - kPatternFirst);
  for (int j = 0; j < kPatternBitsPerByte; ++j) {
    const int bit = first_bit + j;
    if (bit >= kPatternBits) break;
    if (bits & (0x20 >> j)) t.drcs_pattern[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
}

// --- the byte reader -------------------------------------------------------------

void Control(MinitelTerminal& t, uint8_t byte) {
  switch (byte) {
    case kBs: Left(t); break;
    case kHt: Right(t); break;
    case kLf: Down(t); break;
    case kVt: Up(t); break;
    case kCr: t.col = 0; break;
    case kFf:
      ClearRows(t.screen, 1, kLastScreenRow);
      t.screen.photos.clear();
      t.col = 0;
      t.row = 1;
      ResetAttributes(t);
      t.photo_col = 0;
      t.photo_row = 1;
      break;
    case kSo:
    case kSi:
      t.mosaic = byte == kSo;
      t.attributes.size = kNormalSize;
      t.attributes.inverse = false;
      t.attributes.lining = false;
      t.zone_pending &= static_cast<uint8_t>(~kPendingLining);
      // SI drops a background colour still waiting for its delimiter.
      if (byte == kSi && (t.zone_pending & kPendingBackground)) {
        t.attributes.background = t.background_before;
        t.zone_pending &= static_cast<uint8_t>(~kPendingBackground);
      }
      break;
    case kCan: ClearToEndOfRow(t); break;
    case kRs:
      PlaceWithReset(t, 0, 1);
      t.photo_col = 0;
      t.photo_row = 1;
      break;
    case kRep: t.state = DecodeState::kRep; break;
    case kSs2:
      if (!t.mosaic) t.state = DecodeState::kSs2;  // G2 has no mosaics
      break;
    case kEsc:
      t.state = DecodeState::kEscape;
      break;
    case kUs:
      t.sequence_length = 0;
      t.state = DecodeState::kUnitSeparator;
      break;
    case kSep:
    case kSs3:
      t.skip_left = 1;
      t.state = DecodeState::kSkip;
      break;
    default: break;  // NUL, BEL, cursor on/off and the others show nothing
  }
}

void Escape(MinitelTerminal& t, uint8_t byte) {
  t.state = DecodeState::kText;
  if (byte >= kFirstIntermediate && byte <= kLastIntermediate) {
    t.sequence[0] = byte;
    t.sequence_length = 1;
    t.state = DecodeState::kEscIntermediate;
  } else if (byte == kPro1 || byte == kPro2 || byte == kPro3) {
    t.sequence[0] = byte;
    t.sequence_length = 1;
    t.sequence_wanted = static_cast<uint8_t>(byte - kPro1 + 1);
    t.state = DecodeState::kProtocol;
  } else if (byte == kCsi) {
    t.csi_count = 0;
    std::fill(std::begin(t.csi_parameters), std::end(t.csi_parameters), 0);
    t.state = DecodeState::kCsi;
  } else if (byte >= kForegroundFirst && byte <= kUnmask) {
    SerialAttribute(t, byte);
  }
}

// ESC, a byte 0x20..0x2F and a final byte (whatever it is): one sequence,
// which shows nothing. The designations (ESC 0x28..0x2B) and the screen
// attributes (ESC 0x23) may take a second intermediate 0x20 (DRCS, the
// whole screen) before their final byte. Designations are obeyed.
void EscIntermediate(MinitelTerminal& t, uint8_t byte) {
  const uint8_t which = t.sequence[0];
  const bool takes_second = which == kScreenAttribute || (which >= kDesignateG0 && which <= kDesignateG3);
  if (t.sequence_length == 1 && byte == kDesignationDrcs && takes_second) {
    t.sequence[t.sequence_length++] = byte;
    return;
  }
  t.state = DecodeState::kText;
  if (which < kDesignateG0 || which > kDesignateG3) return;
  const bool drcs = t.sequence_length == 2;
  if (which == kDesignateG0) {
    if (!drcs && byte == kStandardG0) t.g0_drcs = false;
    if (drcs && byte == kDrcsG0) t.g0_drcs = true;
  } else if (which == kDesignateG0 + 1) {
    if (!drcs && byte == kStandardG1) t.g1_drcs = false;
    if (drcs && byte == kDrcsG1) t.g1_drcs = true;
  }
}

void UnitSeparator(MinitelTerminal& t, uint8_t byte) {
  if (byte == kUsDrcs) {
    t.state = DecodeState::kDrcsHeader;  // header or the first code, told by the next byte
    t.sequence_length = 0;
    return;
  }
  if (byte >= kDigit0 && byte <= kDigit0 + 9) {
    t.sequence[0] = byte;
    t.sequence_length = 1;
    t.state = DecodeState::kUsDecimal;
    return;
  }
  t.sequence[0] = byte;
  t.state = DecodeState::kUsColumn;
}

void UsColumn(MinitelTerminal& t, uint8_t byte) {
  t.state = DecodeState::kText;
  const int row = t.sequence[0] - kUsRowBase;
  const int col = byte - kUsColumnBase;
  // Anything else (US 0x5A 0x5A, the end of a DRCS loading) moves nothing.
  if (row >= 0 && row <= kLastScreenRow && col >= 0 && col <= kLastScreenColumn) {
    PlaceWithReset(t, col, row);
  }
  // A photo is placed by the same sequence, its column counted from 0x40.
  const int photo_col = byte - kUsRowBase;
  if (row >= 0 && row <= kLastScreenRow && photo_col >= 0 && photo_col <= kLastScreenColumn) {
    t.photo_col = photo_col;
    t.photo_row = row;
  }
}

// US and two digits: the row in decimal, at column 0; a row out of range or
// a second byte that is not a digit makes the sequence change nothing.
void UsDecimal(MinitelTerminal& t, uint8_t byte) {
  t.state = DecodeState::kText;
  if (byte < kDigit0 || byte > kDigit0 + 9) return;
  const int row = (t.sequence[0] - kDigit0) * 10 + (byte - kDigit0);
  if (row <= kLastScreenRow) PlaceWithReset(t, 0, row);
}

// After US 0x23: 0x20 starts a header (0x20... set size), a code 0x21..0x7E
// the definitions from that code on.
void DrcsHeader(MinitelTerminal& t, uint8_t byte) {
  if (t.sequence_length == 0 && byte > kSpace) {
    t.drcs_code = byte;
    t.drcs_started = false;
    t.state = DecodeState::kDrcsPatterns;
    return;
  }
  if (t.sequence_length == 0 || (byte >= 0x20 && byte <= 0x2F && t.sequence[0] == 0)) {
    t.sequence_length = 1;
    t.sequence[0] = 0;  // no set byte yet
    return;
  }
  if (t.sequence[0] == 0) {
    t.sequence[0] = byte;  // 0x42 G'0, 0x43 G'1
    return;
  }
  // The size byte (0x49: 8 x 10 pixels) ends the header.
  t.drcs_set = t.sequence[0] == kDrcsG0 ? 0 : t.sequence[0] == kDrcsG1 ? 1 : -1;
  t.state = DecodeState::kText;
}

void ProtocolByte(MinitelTerminal& t, uint8_t byte) {
  t.sequence[t.sequence_length++] = byte;
  if (t.sequence_length <= t.sequence_wanted) return;
  t.state = DecodeState::kText;
  Protocol(t);
}

void CsiByte(MinitelTerminal& t, uint8_t byte) {
  if (byte >= kDigit0 && byte <= kDigit0 + 9) {
    if (t.csi_count == 0) t.csi_count = 1;
    uint16_t& p = t.csi_parameters[t.csi_count - 1];
    p = static_cast<uint16_t>(std::min<int>(kCsiLargest, p * 10 + (byte - kDigit0)));
  } else if (byte == kCsiSeparator) {
    if (t.csi_count == 0) t.csi_count = 1;
    if (t.csi_count < 4) ++t.csi_count;
  } else if (byte >= 0x40) {
    t.state = DecodeState::kText;
    Csi(t, byte);
  }
  // Other bytes from 0x20 to 0x3F (private and intermediate) are passed by.
}

// After SS2: a diacritic waits for its letter; any other code is a G2
// character.
void Ss2Byte(MinitelTerminal& t, uint8_t byte) {
  t.state = DecodeState::kText;
  if (IsDiacritic(byte)) {
    t.accent = byte;
    t.state = DecodeState::kSs2Letter;
    return;
  }
  WrittenCharacter c;
  c.code = byte;
  c.set = CharacterSet::kG2;
  WriteCharacter(t, c);
}

// Definitions: 0x30 starts the next character, 0x40..0x7F are its pattern
// bytes. False for any other byte, which ends the definitions.
bool DrcsPatternsByte(MinitelTerminal& t, uint8_t byte) {
  if (byte == kDrcsCharacterStart) {
    FinishDrcsCharacter(t);
    t.drcs_started = true;
    t.drcs_bytes = 0;
    t.drcs_pattern = DrcsPattern{};
    return true;
  }
  if (byte >= kPatternFirst) {
    DrcsPatternByte(t, byte);
    return true;
  }
  FinishDrcsCharacter(t);
  t.state = DecodeState::kText;
  return false;
}

// A byte from 0x20 up inside a sequence.
void SequenceByte(MinitelTerminal& t, uint8_t byte) {
  switch (t.state) {
    case DecodeState::kEscape: return Escape(t, byte);
    case DecodeState::kEscIntermediate: return EscIntermediate(t, byte);
    case DecodeState::kSkip:
      if (--t.skip_left == 0) t.state = DecodeState::kText;
      return;
    case DecodeState::kCsi: return CsiByte(t, byte);
    case DecodeState::kSs2: return Ss2Byte(t, byte);
    case DecodeState::kSs2Letter:
      t.state = DecodeState::kText;
      return WriteCode(t, byte, t.accent);
    case DecodeState::kUnitSeparator: return UnitSeparator(t, byte);
    case DecodeState::kUsColumn: return UsColumn(t, byte);
    case DecodeState::kUsDecimal: return UsDecimal(t, byte);
    case DecodeState::kDrcsHeader: return DrcsHeader(t, byte);
    default: return;
  }
}

// --- photos ---------------------------------------------------------------------

// Decodes the photo's data and draws it at its place, clipped to the screen.
void DrawPhoto(MinitelTerminal& t) {
  PhotoReader& reader = t.photo;
  const int x = t.photo_col * kCellWidth;
  const int y = t.photo_row * kCellHeight;
  DecodedPhoto decoded;
  std::string error;
  if (DecodePhoto(reader.data, kScreenColumns * kCellWidth - x, kScreenRows * kCellHeight - y, decoded, error)) {
    t.screen.photos.push_back(Photo{x, y, decoded.width, decoded.height, std::move(decoded.grey)});
  } else {
    t.undrawn |= kUndrawnPhoto;
    t.photo_error = error;
  }
  reader = PhotoReader{};
}

// Where the walk through the JPEG segments stands.
enum PhotoStage : uint8_t {
  kWantPrefix,      // a marker's 0xFF (other bytes are passed by)
  kWantMarker,      // the marker code
  kWantLengthHigh,  // the segment's length field
  kWantLengthLow,
  kInHeader,        // the segment's bytes
  kInScan,          // entropy-coded data
  kInScanPrefix,    // 0xFF in entropy-coded data
};

// A marker code: the segment it starts. True when it ends the picture.
bool PhotoMarker(PhotoReader& r, uint8_t code) {
  r.marker = code;
  if (code == kEndOfImage) return true;
  const bool no_length = code == kStartOfImage || code == kTem || (code >= kFirstRestart && code <= kLastRestart);
  if (code == kMarkerPrefix) {
    r.stage = kWantMarker;  // a fill byte
  } else {
    r.stage = no_length ? kWantPrefix : kWantLengthHigh;
  }
  return false;
}

// One byte of the JPEG data. True when it ends the picture.
bool PhotoByte(PhotoReader& r, uint8_t byte) {
  if (r.data.size() < kLongestPhoto) r.data.push_back(static_cast<char>(byte));
  switch (r.stage) {
    case kWantPrefix:
      if (byte == kMarkerPrefix) r.stage = kWantMarker;
      return false;
    case kWantMarker: return PhotoMarker(r, byte);
    case kWantLengthHigh:
      r.left = static_cast<uint16_t>(byte << 8);
      r.stage = kWantLengthLow;
      return false;
    case kWantLengthLow:
      r.left = static_cast<uint16_t>(r.left | byte);
      r.left = r.left >= 2 ? static_cast<uint16_t>(r.left - 2) : 0;  // the length counts its own two bytes
      r.stage = r.left > 0 ? kInHeader : (r.marker == kStartOfScan ? kInScan : kWantPrefix);
      return false;
    case kInHeader:
      if (--r.left == 0) r.stage = r.marker == kStartOfScan ? kInScan : kWantPrefix;
      return false;
    case kInScan:
      if (byte == kMarkerPrefix) r.stage = kInScanPrefix;
      return false;
    case kInScanPrefix:
      if (byte == 0x00 || (byte >= kFirstRestart && byte <= kLastRestart)) {
        r.stage = kInScan;  // a stuffed 0xFF or a restart marker: the scan goes on
        return false;
      }
      if (byte == kMarkerPrefix) return false;
      return PhotoMarker(r, byte);
  }
  return false;
}

void PlayByte(MinitelTerminal& t, uint8_t byte);

// The bytes that might have opened a photo and did not: played as they are,
// the first without looking for a photo again.
void ReleaseOpening(MinitelTerminal& t) {
  PhotoReader& r = t.photo;
  const uint8_t length = r.opening_length;
  uint8_t held[4];
  std::copy(r.opening, r.opening + length, held);
  r.opening_length = 0;
  PlayByte(t, held[0]);
  for (uint8_t i = 1; i < length; ++i) FeedByte(t, held[i]);
}

// A byte while the start of a photo may be coming: 0xFF 0xD8 0xFF and a
// marker code 0xC0..0xFE. True when the byte is taken.
bool PhotoOpening(MinitelTerminal& t, uint8_t byte) {
  PhotoReader& r = t.photo;
  if (r.opening_length == 0) {
    if (byte != kMarkerPrefix || t.state != DecodeState::kText) return false;
    r.opening[r.opening_length++] = byte;
    return true;
  }
  static constexpr uint8_t kWanted[3] = {kMarkerPrefix, kStartOfImage, kMarkerPrefix};
  const bool fits = r.opening_length < 3 ? byte == kWanted[r.opening_length]
                                         : byte >= kFirstSegmentMarker && byte != kMarkerPrefix;
  if (!fits) {
    ReleaseOpening(t);
    FeedByte(t, byte);
    return true;
  }
  r.opening[r.opening_length++] = byte;
  if (r.opening_length == 4) {
    r.reading = true;
    r.data.assign(reinterpret_cast<const char*>(r.opening), 2);  // SOI; the marker is walked through
    r.opening_length = 0;
    r.stage = kWantPrefix;
    PhotoByte(r, kMarkerPrefix);
    if (PhotoByte(r, byte)) DrawPhoto(t);
  }
  return true;
}

// A byte of videotex, seven bits.
void PlayByte(MinitelTerminal& t, uint8_t byte) {
  byte &= 0x7F;  // seven data bits; the eighth is parity
  if (byte == kNul) return;  // filler, anywhere
  switch (t.state) {
    case DecodeState::kText: break;
    case DecodeState::kProtocol: return ProtocolByte(t, byte);  // any byte is an argument
    case DecodeState::kTransparent:
      if (--t.skip_left == 0) t.state = DecodeState::kText;
      return;
    case DecodeState::kRep:
      t.state = DecodeState::kText;
      if (byte >= 0x40) return Repeat(t, byte - 0x40);
      break;  // not a count: REP is dropped and the byte read as it is
    case DecodeState::kDrcsPatterns:
      if (DrcsPatternsByte(t, byte)) return;
      break;  // the end of the definitions, read as it is
    default:
      // The other sequences take bytes from 0x20 up; a control breaks the
      // sequence and acts.
      if (byte >= kSpace) return SequenceByte(t, byte);
      t.state = DecodeState::kText;
      break;
  }
  if (byte < kSpace) return Control(t, byte);
  WriteCode(t, byte, 0);
}

}  // namespace

void ResetTerminal(MinitelTerminal& terminal) { terminal = MinitelTerminal{}; }

void FeedByte(MinitelTerminal& t, uint8_t byte) {
  if (t.photo.reading) {
    if (PhotoByte(t.photo, byte)) DrawPhoto(t);
    return;
  }
  if (PhotoOpening(t, byte)) return;
  PlayByte(t, byte);
}

void Feed(MinitelTerminal& terminal, std::string_view bytes) {
  for (char c : bytes) FeedByte(terminal, static_cast<uint8_t>(c));
}

void EndOfStream(MinitelTerminal& t) {
  if (t.photo.reading) DrawPhoto(t);
  // The bytes played may hold the start of another possible photo: played too.
  while (t.photo.opening_length > 0) ReleaseOpening(t);
}

std::vector<std::string> UndrawnCodes(const MinitelTerminal& t) {
  std::vector<std::string> lines;
  if (t.undrawn & kUndrawnPhoto) lines.push_back("a photo whose JPEG data cannot be decoded (" + t.photo_error + ")");
  if (t.undrawn & kUndrawnInsertMode) lines.push_back("the insert mode (CSI 4h)");
  if (t.undrawn & kUndrawnBackground) {
    lines.push_back("incrustation or transparent background (ESC 0x4A, 0x4B, 0x5E)");
  }
  return lines;
}

}  // namespace miralux::viewer
