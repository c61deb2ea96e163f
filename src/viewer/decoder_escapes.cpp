#include "viewer/decoder_parts.h"

#include <algorithm>

namespace miralux::viewer::decoding {

void Escape(MinitelTerminal& t, uint8_t byte) {
  const DecodeState waiting = t.across_escape;
  t.across_escape = DecodeState::kText;
  t.state = DecodeState::kText;
  if (byte == kCursorRequest && waiting != DecodeState::kText) {
    t.state = waiting;  // REP, SS2 or SS3 still waits for its byte
  } else if (byte == kStopDisplay && t.firmware_1b) {
    t.state = DecodeState::kStopFirst;
  } else if (byte >= kFirstIntermediate && byte <= kLastIntermediate) {
    t.sequence[0] = byte;
    t.sequence_length = 1;
    t.state = DecodeState::kEscIntermediate;
  } else if (byte >= kFirstTakingOne && byte <= kLastTakingOne && t.firmware_1b) {
    t.skip_left = 1;
    t.state = DecodeState::kSkip;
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

// ESC and bytes 0x20..0x2F, read up to the final byte 0x30..0x7E however
// many come before it (a control breaks the sequence and acts): one
// sequence, which shows nothing. The designations are obeyed: ESC
// 0x28..0x2B and the final byte, or with a second intermediate 0x20 for a
// downloaded set. Without the 1B's ways, the byte after the first
// intermediate is the final one, but for that 0x20 (and the 0x20 of ESC
// 0x23 0x20, the whole screen's attributes).
void EscIntermediate(MinitelTerminal& t, uint8_t byte) {
  const uint8_t which = t.sequence[0];
  const bool takes_second = which == kScreenAttribute || (which >= kDesignateG0 && which <= kDesignateG3);
  const bool more = t.firmware_1b ? byte <= kLastIntermediate || byte == kDel
                                  : t.sequence_length == 1 && byte == kDesignationDrcs && takes_second;
  if (more) {
    if (byte <= kLastIntermediate && t.sequence_length < 3) t.sequence[t.sequence_length++] = byte;
    return;
  }
  t.state = DecodeState::kText;
  if (which < kDesignateG0 || which > kDesignateG3) return;
  if (t.sequence_length == 2 && t.sequence[1] != kDesignationDrcs) return;
  if (t.sequence_length > 2) return;
  const bool drcs = t.sequence_length == 2;
  if (which == kDesignateG0) {
    if (!drcs && byte == kStandardG0) t.g0_drcs = false;
    if (drcs && byte == kDrcsG0) {
      t.g0_drcs = true;
      LeaveFirmware1b(t);
    }
  } else if (which == kDesignateG0 + 1) {
    if (!drcs && byte == kStandardG1) t.g1_drcs = false;
    if (drcs && byte == kDrcsG1) {
      t.g1_drcs = true;
      LeaveFirmware1b(t);
    }
  }
}

// After ESC 0x25 and the byte it takes: nothing shows and no control acts
// until ESC 0x25 0x40 or ESC 0x2F 0x3F. `stop_matched` counts the bytes of
// the ending seen: 1 after ESC, 2 after ESC 0x25, 3 after ESC 0x2F.
void StoppedByte(MinitelTerminal& t, uint8_t byte) {
  const uint8_t matched = t.stop_matched;
  t.stop_matched = 0;
  if (byte == kEsc) {
    t.stop_matched = 1;
  } else if (matched == 1) {
    if (byte == kStopDisplay) t.stop_matched = 2;
    if (byte == kLastIntermediate) t.stop_matched = 3;
  } else if ((matched == 2 && byte == kStopEndAfter25) || (matched == 3 && byte == kStopEndAfter2F)) {
    t.state = DecodeState::kText;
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

void ProtocolByte(MinitelTerminal& t, uint8_t byte) {
  t.sequence[t.sequence_length++] = byte;
  if (t.sequence_length <= t.sequence_wanted) return;
  t.state = DecodeState::kText;
  Protocol(t);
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
      if (count == 1 && t.firmware_1b) row[0] = kBlank;  // on a 1B, deleting one character blanks column 0 too
      break;
    }
    case kCsiInsertCharacters: {
      if (t.firmware_1b) break;  // a 1B inserts nothing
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
        // The rows move down, and on a 1B only the cursor's row is blanked:
        // the rows after it keep what they held.
        std::move_backward(from, cells.end() - count, cells.end());
        for (auto it = from; it != from + (t.firmware_1b ? 1 : count); ++it) it->fill(kBlank);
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

}  // namespace miralux::viewer::decoding
