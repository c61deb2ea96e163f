// The link speeds: for each index of the C and RL settings, the UART divisor
// and the code the Minitel's speed command takes; and the display rate the
// transmission-time estimates divide by.
#pragma once

#include <array>
#include <cstdint>

namespace miralux {

struct SpeedEntry {
  uint16_t divisor;    // 115200 / baud
  uint8_t speed_code;  // the Minitel's code for this speed (ESC 0x3A 0x6B code)
};

//                                             divisor  code       speed
inline constexpr std::array<SpeedEntry, 3> SpeedTable = {{
    {96, 0x64},  // 1200 baud
    {24, 0x76},  // 4800 baud
    {12, 0x7F},  // 9600 baud
}};

// The order in which the other speeds are tried when the terminal does not
// answer at the wanted one.
inline constexpr std::array<uint8_t, 3> kSpeedSearchOrder = {0, 1, 2};

// The entry of a speed index; the option syntax gives only 0 to 2, anything
// else is taken as the fastest.
inline const SpeedEntry& SpeedOf(uint8_t index) {
  return SpeedTable[index < SpeedTable.size() ? index : SpeedTable.size() - 1];
}

// Bits per second of a speed index.
inline uint32_t BaudOf(uint8_t index) { return 115200u / SpeedOf(index).divisor; }

// Characters per second at a speed index: 11520 div the divisor (120, 480 or
// 960). The reports divide their code counts by the rate of RL.
inline uint16_t DisplayRate(uint8_t index) { return static_cast<uint16_t>(11520u / SpeedOf(index).divisor); }

}  // namespace miralux
