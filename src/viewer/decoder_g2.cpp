#include "viewer/decoder_parts.h"

#include "viewer/character_font.h"

namespace miralux::viewer::decoding {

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

}  // namespace miralux::viewer::decoding
