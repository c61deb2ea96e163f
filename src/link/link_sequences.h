// The Minitel protocol sequences the link sends and expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace miralux {

// Status probe: four NUL fillers, ESC 0x39 0x70 (PRO1 status query), four fillers.
inline constexpr std::string_view kProbe{"\x00\x00\x00\x00\x1B\x39\x70\x00\x00\x00\x00", 11};

// Its reply: ESC 0x3A 0x71 (PRO2 status answer) and one status byte.
inline constexpr uint8_t kAnyByte = 0x00;  // in a reply template: matches any byte
inline constexpr std::string_view kProbeReply{"\x1B\x3A\x71\x00", 4};

// Speed command: four fillers, ESC 0x3A 0x6B (PRO2 program speed), then the
// speed code of the target speed.
inline std::string SpeedCommand(uint8_t speed_code) {
  std::string command{"\x00\x00\x00\x00\x1B\x3A\x6B", 7};
  command += static_cast<char>(speed_code);
  return command;
}

// Opening: ESC 0x39 0x7F (PRO1 reset), then DC1 (cursor shown).
inline constexpr std::string_view kOpeningSequence{"\x1B\x39\x7F\x11", 4};

// Closing: ESC 0x39 0x7F (PRO1 reset).
inline constexpr std::string_view kClosingSequence{"\x1B\x39\x7F", 3};

}  // namespace miralux
