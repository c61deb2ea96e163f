// The ZSoft PCX file format as this program reads and writes it: the header
// layout, the run-length code, the 256-colour palette at the end of the file,
// the built-in 16-colour palette, and the luminance of one palette colour.
//
// Header (128 bytes; words are unsigned 16 bits, little-endian):
//   offset  0  byte   manufacturer, 10
//   offset  1  byte   version (2 or more; 5 and up carry a usable 16-colour palette)
//   offset  2  byte   encoding, 1 = run-length
//   offset  3  byte   bits per pixel in one plane: 1, 2, 4 or 8
//   offset  4  word   x min      offset  6  word  y min
//   offset  8  word   x max      offset 10  word  y max
//   offset 16  48     16-colour palette, red, green, blue per entry
//   offset 65  byte   number of planes: 1, 2, 4 or 8
//   offset 66  word   bytes per line, for one plane
// The image data follows at offset 128. A 256-colour picture ends with the
// byte 12 and 768 palette bytes (red, green, blue for each of 256 entries).
//
// Run-length code: a byte 11xxxxxx repeats the byte that follows it xxxxxx
// times; any other byte stands for itself.
#pragma once

#include <array>
#include <cstdint>

namespace miralux {

inline constexpr uint8_t kPcxManufacturer = 10;
inline constexpr uint8_t kPcxRunLengthEncoding = 1;
inline constexpr uint8_t kPcxFirstPaletteVersion = 5;  // 16-colour header palette is valid from here on
inline constexpr int kPcxHeaderSize = 128;

inline constexpr int kPcxOffsetManufacturer = 0;
inline constexpr int kPcxOffsetVersion = 1;
inline constexpr int kPcxOffsetEncoding = 2;
inline constexpr int kPcxOffsetBitsPerPixel = 3;
inline constexpr int kPcxOffsetXMin = 4;
inline constexpr int kPcxOffsetYMin = 6;
inline constexpr int kPcxOffsetXMax = 8;
inline constexpr int kPcxOffsetYMax = 10;
inline constexpr int kPcxOffsetPalette16 = 16;
inline constexpr int kPcxOffsetPlanes = 65;
inline constexpr int kPcxOffsetBytesPerLine = 66;

inline constexpr uint8_t kPcxRunFlag = 0xC0;       // 11xxxxxx: a repeat count
inline constexpr uint8_t kPcxRunCountMask = 0x3F;  // xxxxxx: the count
inline constexpr uint8_t kPcxMaxRunLength = 63;

inline constexpr uint8_t kPcxPalette256Marker = 0x0C;  // byte before the 256-colour palette
inline constexpr int kPcxPalette256Size = 768;         // 256 entries of red, green, blue

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// Used for 16-colour pictures older than version 5, and written into the
// header of the pictures this program saves.
inline constexpr std::array<PaletteEntry, 16> DefaultPalette16 = {{
    {0x00, 0x00, 0x0E},  //  0
    {0x00, 0x52, 0x07},  //  1
    {0x2C, 0x00, 0x0E},  //  2
    {0x00, 0x00, 0x00},  //  3
    {0xF8, 0x01, 0x2C},  //  4
    {0x00, 0x85, 0x0F},  //  5
    {0x42, 0x00, 0x21},  //  6
    {0x00, 0x00, 0x00},  //  7
    {0x00, 0x00, 0x6A},  //  8
    {0x24, 0x9B, 0x49},  //  9
    {0xA1, 0x5E, 0x90},  // 10
    {0x5E, 0x18, 0x5E},  // 11
    {0x84, 0x14, 0xD9},  // 12
    {0x95, 0xA0, 0x14},  // 13
    {0x12, 0x00, 0x06},  // 14
    {0x00, 0x68, 0x1F},  // 15
}};

// Luminance 0 (black) to 255 (white) of one colour:
// G x 151 / 255 + R x 76 / 255 + B x 28 / 255, each quotient truncated on its
// own. The weights add up to 255, so white gives 255.
constexpr uint8_t PaletteLuminance(const PaletteEntry& colour) {
  return static_cast<uint8_t>(colour.green * 151 / 255 + colour.red * 76 / 255 +
                              colour.blue * 28 / 255);
}

}  // namespace miralux
