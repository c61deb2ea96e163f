// The speeds a Minitel knows on its peripheral socket: the baud rate, the
// termios speed that stands for it on a Linux line, and the terminal's own
// speed byte, which the speed command carries and the speed status reports.
#pragma once

#include <termios.h>

#include <cstdint>

namespace miralux::minitel_sim {

// Speed byte layout: bit 6 always set, bits 5-3 the rate the terminal
// receives at, bits 2-0 the rate it sends at, each 2 (300), 4 (1200),
// 6 (4800) or 7 (9600 baud). The virtual Minitel always uses one rate for
// both directions.
struct MinitelSpeed {
  int32_t baud;        // bits per second
  speed_t line_speed;  // termios code of that rate (B1200...)
  uint8_t code;        // speed byte
};

inline constexpr MinitelSpeed kMinitelSpeeds[] = {
    //  baud    termios  speed byte
    {300, B300, 0x52},    // 1 010 010
    {1200, B1200, 0x64},  // 1 100 100
    {4800, B4800, 0x76},  // 1 110 110
    {9600, B9600, 0x7F},  // 1 111 111
};

// The entry of a baud rate or of a speed byte; null when the Minitel has none.
const MinitelSpeed* FindSpeedByBaud(int32_t baud);
const MinitelSpeed* FindSpeedByCode(uint8_t code);

// The baud rate a termios speed code stands for (any Linux rate, not only the
// Minitel's); 0 for B0 or a code it does not know.
int32_t BaudOfLineSpeed(speed_t line_speed);

}  // namespace miralux::minitel_sim
