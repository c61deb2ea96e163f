#include "viewer/decoder_parts.h"

#include <algorithm>

namespace miralux::viewer::decoding {

void ResetAttributes(MinitelTerminal& t) {
  const bool masked = t.attributes.masked;
  t.attributes = SerialAttributes{};
  t.attributes.masked = masked;
  t.mosaic = false;
  t.zone_pending = 0;
}

// Stores a written cell, except in columns 36 to 38 of the status row, which
// the terminal keeps for itself (column 39 shows what is written there).
void StoreCell(MinitelTerminal& t, int col, int row, const TerminalCell& cell) {
  const int last_reserved = t.firmware_1b ? kConnectionLetterColumn : kLastScreenColumn;
  if (row == 0 && col >= kFirstReservedStatusColumn && col <= last_reserved) return;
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

void LeaveFirmware1b(MinitelTerminal& t) {
  t.firmware_1b = false;
  t.screen.firmware_1b = false;
}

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
      // A background colour or an underline start waiting for its delimiter
      // still waits after SI: the next space validates it, and after SO the
      // next mosaic takes the background.
      // (Without the 1B's ways, SI drops both.)
      if (byte == kSo || !(t.zone_pending & kPendingLining) || !t.firmware_1b) {
        t.attributes.lining = false;
        t.zone_pending &= static_cast<uint8_t>(~kPendingLining);
      }
      if (byte == kSi && !t.firmware_1b && (t.zone_pending & kPendingBackground)) {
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
    case kSyn:  // a 1B reads SYN as SS2
      if (!t.firmware_1b) break;
      [[fallthrough]];
    case kSs2:
      if (!t.mosaic) t.state = DecodeState::kSs2;  // G2 has no mosaics
      break;
    case kSub:  // a 1B draws a block
      if (t.firmware_1b) WriteBlock(t);
      break;
    case kEsc:
      t.state = DecodeState::kEscape;
      break;
    case kUs:
      t.sequence_length = 0;
      t.state = DecodeState::kUnitSeparator;
      break;
    case kSep:
      t.skip_left = 1;
      t.state = DecodeState::kSkip;
      break;
    case kSs3: t.state = DecodeState::kSs3; break;
    default: break;  // NUL, BEL, cursor on/off and the others show nothing
  }
}

void UnitSeparator(MinitelTerminal& t, uint8_t byte) {
  if (byte == kUsDrcs) {
    LeaveFirmware1b(t);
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

}  // namespace miralux::viewer::decoding
