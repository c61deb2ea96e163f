// What kind of picture a file holds, told by its first bytes alone (never by
// its name): the formats of the pictures users have, so that a file this
// program cannot read can be named for what it is.
//
// Signatures:
//   PNG   89 50 4E 47 0D 0A 1A 0A
//   JPEG  FF D8 FF
//   GIF   "GIF87a" or "GIF89a"
//   BMP   "BM", and at offset 14 a 32-bit little-endian header size of
//         12, 16, 40, 52, 56, 64, 108 or 124
//   TIFF  "II" 2A 00 or "MM" 00 2A
//   WebP  "RIFF", 4 bytes of size, "WEBP"
//   PNM   "P1" to "P7" and a blank (space, tab, CR or LF) or a comment ("#")
//   PCX   manufacturer 10, version 0 to 5, encoding 1 (see pcx_format.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace miralux {

enum class PictureFormat : uint8_t { Unknown, Png, Jpeg, Gif, Bmp, Tiff, WebP, Pnm, Pcx };

// How many first bytes tell every format above (a PCX file's depth included).
inline constexpr std::size_t kPictureSniffBytes = 128;

// The format of a file whose first bytes (as many as it has, up to
// kPictureSniffBytes) are given.
PictureFormat SniffPictureFormat(std::span<const uint8_t> first_bytes);

// True for the formats the companion program miralux-prep reads and the
// PCX reader does not.
bool IsCompanionFormat(PictureFormat format);

// The bits of a pixel of a PCX picture (bits per pixel in a plane times the
// planes), from its header's first bytes; 0 when they are too few.
unsigned PcxPixelDepth(std::span<const uint8_t> first_bytes);

}  // namespace miralux
