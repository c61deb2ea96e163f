// The format of a picture file told by its first bytes: a PCX file, one of
// the common formats the companion program miralux-prep reads (PNG, JPEG,
// GIF, BMP, TIFF, WebP, PNM), or neither. Nothing past the signature is
// decoded here.
#pragma once

#include <cstddef>
#include <string_view>

namespace miralux {

enum class PictureFormat { Pcx, Png, Jpeg, Gif, Bmp, Tiff, WebP, Pnm, Unknown };

// How many first bytes the signatures need at most.
inline constexpr std::size_t kPictureSignatureBytes = 32;

// The format the first bytes of a file show (a PCX file: manufacturer byte
// 10). A prefix too short for a signature is Unknown.
PictureFormat PictureFormatOf(std::string_view first_bytes);

// True for the formats the companion reads and the converter does not.
bool IsCompanionFormat(PictureFormat format);

}  // namespace miralux
