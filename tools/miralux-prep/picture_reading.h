// Reading any common picture file (PNG, JPEG, GIF, BMP, TIFF, WebP, PNM, PCX) with
// ImageMagick's Magick++ into linear luminance; a JPEG photograph straight
// with libjpeg-turbo (see jpeg_reading.h), ImageMagick left unstarted. The file is read by this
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

// Who decodes a picture: the fastest way (libjpeg-turbo straight for a JPEG
// it takes, ImageMagick otherwise), or ImageMagick alone, for comparing the
// two.
enum class PictureReader { kFastest, kImageMagickOnly };

// Reads `path` ("-": the standard input; the first frame of a multi-frame
// file), turned upright by its EXIF orientation. Transparent parts are laid
// over `background` (linear luminance). False with one line telling why in
// `error`: no such file, empty, not a known picture, too large, refused by
// the system's ImageMagick policy, damaged or truncated. A warning of the
// decoder that leaves the picture whole (an unknown tag, a colour profile
// it doubts) reads it whole; one that tells of damaged data refuses it.
bool ReadPicture(const std::string& path, double background, GreyPicture& picture,
                 std::string& error, const DecodeSize& least = {},
                 PictureReader reader = PictureReader::kFastest);

// Starts ImageMagick and sets its resource limits, once (later calls do
// nothing). ReadPicture calls it before the first picture that needs it.
void InitPictureReading(const char* program_path);

}  // namespace miralux::prep
