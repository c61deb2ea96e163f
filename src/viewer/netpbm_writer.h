// The drawn screen as a binary netpbm picture: PGM (P5, 8-bit greys, the
// greys of a monochrome Minitel) or PPM (P6, 8-bit RGB), each pixel enlarged
// `scale` times.
#pragma once

#include <string>

#include "viewer/screen_image.h"

namespace miralux::viewer {

enum class NetpbmKind : uint8_t { kGrey, kRgb };

// The whole file. `in_colour` picks the colours of a colour Minitel (PPM
// only); `scale` is 1..kLargestScale.
std::string EncodeNetpbm(const ScreenImage& image, NetpbmKind kind, bool in_colour, int scale);

}  // namespace miralux::viewer
