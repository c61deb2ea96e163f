#include "viewer/netpbm_writer.h"

namespace miralux::viewer {

std::string EncodeNetpbm(const ScreenImage& image, NetpbmKind kind, bool in_colour, int scale) {
  const bool rgb = kind == NetpbmKind::kRgb;
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  std::string file = std::string(rgb ? "P6" : "P5") + "\n" + std::to_string(width) + " " +
                     std::to_string(height) + "\n255\n";
  std::string row;
  for (int y = 0; y < kScreenHeight; ++y) {
    row.clear();
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb pixel = PixelRgb(image, x, y, rgb && in_colour);
      for (int i = 0; i < scale; ++i) {
        if (rgb) {
          row += static_cast<char>(pixel.r);
          row += static_cast<char>(pixel.g);
          row += static_cast<char>(pixel.b);
        } else {
          row += static_cast<char>(pixel.r);
        }
      }
    }
    for (int i = 0; i < scale; ++i) file += row;
  }
  return file;
}

}  // namespace miralux::viewer
