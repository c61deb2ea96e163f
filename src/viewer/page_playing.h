// A page played as a Minitel plays it off the line: the whole page, or only
// the bytes that have reached the terminal some time into it. A character
// takes ten bits on the line (start, seven data bits, parity, stop), so 120,
// 480 or 960 characters a second at 1200, 4800 and 9600 baud.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "viewer/videotex_decoder.h"

namespace miralux::viewer {

inline constexpr int64_t kBitsPerCharacter = 10;

// The bytes that have reached the terminal `time_ms` into the page at
// `speed` baud.
uint64_t BytesShownAfter(int64_t time_ms, int32_t speed);

// A fresh terminal that has played `page` to its end (a photo cut short is
// drawn from what came).
std::unique_ptr<MinitelTerminal> PlayPage(std::string_view page);

}  // namespace miralux::viewer
