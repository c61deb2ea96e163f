// Writing the drawn screen as a PNG file (libpng): 8-bit grey for a
// monochrome Minitel, 8-bit RGB in colour, each pixel enlarged `scale` times.
#pragma once

#include <string>

#include "viewer/screen_image.h"

namespace miralux::viewer {

inline constexpr int kLargestScale = 16;

struct PngRequest {
  bool in_colour = false;
  int scale = 1;  // 1..kLargestScale
};

// Writes the PNG file `path` through a replacing file: an older file stays
// as it was until the new one is complete, and a name taken by anything but
// a regular file is refused. On a failure returns false with the reason in
// `error`.
bool WritePng(const std::string& path, const ScreenImage& image, const PngRequest& request,
              std::string& error);

// The PNG file in memory, in `bytes`. On a failure returns false with the
// reason in `error`.
bool EncodePng(const ScreenImage& image, const PngRequest& request, std::string& bytes, std::string& error);

}  // namespace miralux::viewer
