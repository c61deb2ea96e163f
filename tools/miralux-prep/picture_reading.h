// Reading any common picture file (PNG, JPEG, GIF, BMP, TIFF, WebP, PNM, PCX) with
// ImageMagick's Magick++ into linear luminance. The file is read by this
// program and handed over as bytes, so its name never selects a coder or a
// command; its first bytes must be those of one of the formats above.
// Resource limits keep a huge declared size from taking the machine.
#pragma once

#include <string>

#include "miralux-prep/grey_picture.h"

namespace miralux::prep {

inline constexpr int kMaxPictureSide = 16384;                 // pixels
inline constexpr long long kMaxPicturePixels = 64LL << 20;     // 64 megapixels
inline constexpr long long kMaxFileBytes = 256LL << 20;        // 256 MiB

// The least size, in pixels, a picture may be decoded at instead of its own:
// a JPEG decoder then scales by 1/2, 1/4 or 1/8 while it decodes, as long as
// both sides stay at least this large. 0 x 0: the picture's own size.
struct DecodeSize {
  int width = 0;
  int height = 0;
};

// Reads `path` ("-": the standard input; the first frame of a multi-frame
// file), turned upright by its EXIF orientation. Transparent parts are laid
// over `background` (linear luminance). False with one line telling why in
// `error`: no such file, empty, not a known picture, too large, damaged or
// truncated.
bool ReadPicture(const std::string& path, double background, GreyPicture& picture,
                 std::string& error, const DecodeSize& least = {});

// Sets ImageMagick's resource limits once, before the first picture.
void InitPictureReading(const char* program_path);

}  // namespace miralux::prep
