// PC characters (code page 437) into the Minitel's videotex bytes: G0
// characters as they are, accented letters as SS2, diacritic and letter
// (combined by the terminal), symbols as SS2 and a G2 code, box and block
// drawing as the nearest G0 character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace miralux {

// One AccentTable entry: the G2 code (0 = none) and the G0 byte (0 = none).
struct AccentEntry {
  uint8_t g2;
  uint8_t g0;
};

// Entries for the PC characters 0x80..0xFF.
extern const std::array<AccentEntry, 128> kAccentTable;

// The videotex bytes of one PC character: 0 to 3 bytes.
std::string TranslateChar(uint8_t c);

// Translates the characters from 0x80 up and keeps every other character,
// control characters included, so a text may carry its own videotex codes.
// The result is cut at 255 bytes.
std::string TextToVideotex(std::string_view text);

}  // namespace miralux
