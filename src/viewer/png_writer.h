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

// Writes `path` (replacing it). On a failure returns false with the reason in
// `error`; a partly written file is removed.
bool WritePng(const std::string& path, const ScreenImage& image, const PngRequest& request,
              std::string& error);

// The same PNG file into memory, for a caller that writes it itself (through
// a replacing file, or to a pipe). On a failure returns false with the
// reason in `error`.
bool EncodePng(const ScreenImage& image, const PngRequest& request, std::string& png, std::string& error);

}  // namespace miralux::viewer
