#include "picture/picture_format.h"

#include <cstdint>

#include "picture/pcx_format.h"

namespace miralux {
namespace {

bool StartsWith(std::string_view bytes, std::string_view signature) {
  return bytes.substr(0, signature.size()) == signature;
}

uint32_t LittleEndian32(std::string_view b, std::size_t at) {
  return uint32_t{static_cast<uint8_t>(b[at])} | uint32_t{static_cast<uint8_t>(b[at + 1])} << 8 |
         uint32_t{static_cast<uint8_t>(b[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(b[at + 3])} << 24;
}

// "BM", then at offset 14 the size of one of the bitmap headers Windows and
// OS/2 wrote: two letters alone are too common a start for a text file.
bool IsBmp(std::string_view b) {
  if (!StartsWith(b, "BM") || b.size() < 18) return false;
  switch (LittleEndian32(b, 14)) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

// "P1" to "P7" followed by white space.
bool IsPnm(std::string_view b) {
  if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '7') return false;
  const char c = b[2];
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

}  // namespace

PictureFormat PictureFormatOf(std::string_view b) {
  if (!b.empty() && static_cast<uint8_t>(b[0]) == kPcxManufacturer) return PictureFormat::Pcx;
  if (StartsWith(b, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (StartsWith(b, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) return PictureFormat::Gif;
  if (IsBmp(b)) return PictureFormat::Bmp;
  if (StartsWith(b, std::string_view("II*\0", 4)) || StartsWith(b, std::string_view("MM\0*", 4))) {
    return PictureFormat::Tiff;
  }
  if (b.size() >= 12 && StartsWith(b, "RIFF") && b.substr(8, 4) == "WEBP") return PictureFormat::WebP;
  if (IsPnm(b)) return PictureFormat::Pnm;
  return PictureFormat::Unknown;
}

bool IsCompanionFormat(PictureFormat format) {
  return format != PictureFormat::Pcx && format != PictureFormat::Unknown;
}

}  // namespace miralux
