// Time on the Minitel's line, at the ten bits a character of the viewer's
// page playing: the page's seconds at each speed, and the seconds a preview
// is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/page_playing.h"

namespace miralux::studio {

inline constexpr int32_t kLineSpeeds[] = {1200, 4800, 9600};  // baud

// Seconds the page's bytes take at `speed` baud.
inline double DisplaySeconds(uint64_t bytes, int32_t speed) {
  return static_cast<double>(bytes) * viewer::kBitsPerCharacter / speed;
}

// Seconds with up to three decimals ("12", "0.5", "3.125"), at most a day,
// into milliseconds; false for anything else.
bool ParseSeconds(const std::string& text, int64_t& time_ms);

}  // namespace miralux::studio
