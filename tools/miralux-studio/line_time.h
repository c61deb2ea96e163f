// Time on the Minitel's line: ten bits a character (start, seven data bits,
// parity, stop), so 120, 480 or 960 characters a second at 1200, 4800 and
// 9600 baud.
#pragma once

#include <cstdint>
#include <string>

namespace miralux::studio {

inline constexpr int64_t kBitsPerCharacter = 10;
inline constexpr int32_t kLineSpeeds[] = {1200, 4800, 9600};  // baud

// Seconds the page's bytes take at `speed` baud.
inline double DisplaySeconds(uint64_t bytes, int32_t speed) {
  return static_cast<double>(bytes) * kBitsPerCharacter / speed;
}

// Bytes that have reached the terminal `time_ms` into the page.
inline uint64_t BytesShownAfter(int64_t time_ms, int32_t speed) {
  return static_cast<uint64_t>(time_ms * speed / kBitsPerCharacter / 1000);
}

// Seconds with up to three decimals ("12", "0.5", "3.125"), at most a day,
// into milliseconds; false for anything else.
bool ParseSeconds(const std::string& text, int64_t& time_ms);

}  // namespace miralux::studio
