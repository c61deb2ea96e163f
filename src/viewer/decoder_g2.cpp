#include "viewer/decoder_parts.h"

#include "viewer/character_font.h"

namespace miralux::viewer::decoding {

namespace {

// Diacritic codes that the 1B does not draw: the letter after them shows
// alone, the three codes taking one cell (tilde, macron, breve, dot above,
// ring, double acute, ogonek, caron).
bool IsUndrawnDiacritic(uint8_t code) {
  switch (code) {
    case 0x44: case 0x45: case 0x46: case 0x47: case 0x4A: case 0x4D: case 0x4E: case 0x4F: return true;
    default: return false;
  }
}

}  // namespace

// After SS2: a diacritic waits for its letter; any other code is a G2
// character.
void Ss2Byte(MinitelTerminal& t, uint8_t byte) {
  t.state = DecodeState::kText;
  if (IsDiacritic(byte) || (IsUndrawnDiacritic(byte) && t.firmware_1b)) {
    t.accent = IsDiacritic(byte) ? byte : 0;
    t.state = DecodeState::kSs2Letter;
    return;
  }
  WrittenCharacter c;
  c.code = byte;
  c.set = CharacterSet::kG2;
  WriteCharacter(t, c);
}

}  // namespace miralux::viewer::decoding
