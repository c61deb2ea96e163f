// Tiny grey pictures for whole-conversion tests: 8-bit PCX files written
// byte by byte, independent of the program's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miralux::testing {

// An 8-bit, one-plane PCX of `height` lines whose every column is one grey
// from top to bottom (`columns` left to right, an even number of them). Grey
// v has the palette colour (v, v, v), whose luminance is v x 151 / 255 +
// v x 76 / 255 + v x 28 / 255: 0 and 255 stay, 100 gives 98 (level 3),
// 200 gives 198 (level 6).
std::string GreyColumnsPcx(const std::vector<uint8_t>& columns, int height);

// The same for any picture: `pixels` row by row, `width` (even) a row.
std::string GreyPixelsPcx(const std::vector<uint8_t>& pixels, int width, int height);

}  // namespace miralux::testing
