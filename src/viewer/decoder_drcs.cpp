#include "viewer/decoder_parts.h"

namespace miralux::viewer::decoding {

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

}  // namespace miralux::viewer::decoding
