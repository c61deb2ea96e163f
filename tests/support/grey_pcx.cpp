#include "support/grey_pcx.h"

namespace miralux::testing {

std::string GreyColumnsPcx(const std::vector<uint8_t>& columns, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), columns.begin(), columns.end());
  return GreyPixelsPcx(pixels, static_cast<int>(columns.size()), height);
}

std::string GreyPixelsPcx(const std::vector<uint8_t>& pixels, int width, int height) {
  std::string pcx(128, '\0');
  pcx[0] = 10;  // manufacturer
  pcx[1] = 5;   // version
  pcx[2] = 1;   // run-length encoding
  pcx[3] = 8;   // bits per pixel
  pcx[8] = static_cast<char>((width - 1) & 0xFF);  // x max, little-endian
  pcx[9] = static_cast<char>((width - 1) >> 8);
  pcx[10] = static_cast<char>((height - 1) & 0xFF);  // y max
  pcx[11] = static_cast<char>((height - 1) >> 8);
  pcx[65] = 1;  // planes
  pcx[66] = static_cast<char>(width & 0xFF);  // bytes per line
  pcx[67] = static_cast<char>(width >> 8);
  pcx[68] = 1;  // palette information: colour or grey
  for (const uint8_t v : pixels) {
    if (v >= 0xC0) pcx += '\xC1';  // such a byte needs a run of one
    pcx += static_cast<char>(v);
  }
  pcx += '\x0C';  // the 256-colour palette follows
  for (int i = 0; i < 256; ++i) pcx += std::string(3, static_cast<char>(i));
  return pcx;
}

}  // namespace miralux::testing
