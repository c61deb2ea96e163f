// The 16-bit attribute word of a character cell, of the terminal's state and
// of every cell handed to the encoder, with its fields defined once and read
// and written through symmetric accessors; the eight Minitel colours
// numbered by grey level.
//
//   bit  15        14    13      12  11      10      9       8        7       6       5-3         2-0
//        delimiter DRCS  mosaic  -   masked  lining  steady  inverse  dwidth  dheight background  foreground
#pragma once

#include <cstdint>

namespace miralux {

using CellAttributes = uint16_t;

// Colours by grey level, so that a luminance level is directly a colour.
using ColourIndex = uint8_t;
inline constexpr ColourIndex kBlack = 0;
inline constexpr ColourIndex kBlue = 1;
inline constexpr ColourIndex kRed = 2;
inline constexpr ColourIndex kMagenta = 3;
inline constexpr ColourIndex kGreen = 4;
inline constexpr ColourIndex kCyan = 5;
inline constexpr ColourIndex kYellow = 6;
inline constexpr ColourIndex kWhite = 7;

namespace attr {

// Field positions and widths; every mask below derives from them.
inline constexpr int kForegroundShift = 0;
inline constexpr int kBackgroundShift = 3;
inline constexpr int kColourWidth = 3;
inline constexpr int kSizeShift = 6;
inline constexpr int kSizeWidth = 2;

constexpr CellAttributes Field(int shift, int width) {
  return static_cast<CellAttributes>(((1u << width) - 1u) << shift);
}
constexpr CellAttributes Bit(int position) { return static_cast<CellAttributes>(1u << position); }

inline constexpr CellAttributes kForeground = Field(kForegroundShift, kColourWidth);  // 0x0007
inline constexpr CellAttributes kBackground = Field(kBackgroundShift, kColourWidth);  // 0x0038
inline constexpr CellAttributes kDoubleHeight = Bit(6);  // also covers the row above
inline constexpr CellAttributes kDoubleWidth = Bit(7);   // also covers the column to the right
inline constexpr CellAttributes kSize = Field(kSizeShift, kSizeWidth);  // 0x00C0
inline constexpr CellAttributes kInverse = Bit(8);
inline constexpr CellAttributes kSteady = Bit(9);        // 1 steady, 0 flashing
inline constexpr CellAttributes kLining = Bit(10);       // underline; separated mosaics
inline constexpr CellAttributes kMasked = Bit(11);       // concealed
inline constexpr CellAttributes kUnused = Bit(12);       // always 0
inline constexpr CellAttributes kMosaic = Bit(13);       // G1 (SO); 0 is G0 text (SI)
inline constexpr CellAttributes kDrcs = Bit(14);         // the DRCS set designated instead
inline constexpr CellAttributes kDelimiter = Bit(15);    // model cells only

// Zone attributes: for text they are established by a delimiter and hold
// up to the next one; for mosaics only masking is a zone attribute.
inline constexpr CellAttributes kZoneBits = kBackground | kLining | kMasked;
static_assert(kZoneBits == 0x0C38);
static_assert(kSize == (kDoubleHeight | kDoubleWidth));

// Size field values (bits 6-7).
inline constexpr uint8_t kNormalSize = 0;

// `into` with the bits of `mask` taken from `from`.
constexpr CellAttributes TakeBits(CellAttributes into, CellAttributes from, CellAttributes mask) {
  return static_cast<CellAttributes>((into & ~mask) | (from & mask));
}
constexpr CellAttributes ClearBits(CellAttributes a, CellAttributes mask) {
  return static_cast<CellAttributes>(a & ~mask);
}
constexpr CellAttributes SetBits(CellAttributes a, CellAttributes mask) {
  return static_cast<CellAttributes>(a | mask);
}
constexpr bool Has(CellAttributes a, CellAttributes mask) { return (a & mask) != 0; }
// True when a and b agree in every bit of mask.
constexpr bool Same(CellAttributes a, CellAttributes b, CellAttributes mask) {
  return ((a ^ b) & mask) == 0;
}

constexpr ColourIndex Foreground(CellAttributes a) {
  return static_cast<ColourIndex>((a & kForeground) >> kForegroundShift);
}
constexpr CellAttributes WithForeground(CellAttributes a, ColourIndex c) {
  return TakeBits(a, static_cast<CellAttributes>(c << kForegroundShift), kForeground);
}
constexpr ColourIndex Background(CellAttributes a) {
  return static_cast<ColourIndex>((a & kBackground) >> kBackgroundShift);
}
constexpr CellAttributes WithBackground(CellAttributes a, ColourIndex c) {
  return TakeBits(a, static_cast<CellAttributes>(c << kBackgroundShift), kBackground);
}
constexpr uint8_t SizeOf(CellAttributes a) {
  return static_cast<uint8_t>((a & kSize) >> kSizeShift);
}
constexpr CellAttributes WithSize(CellAttributes a, uint8_t size) {
  return TakeBits(a, static_cast<CellAttributes>(size << kSizeShift), kSize);
}
constexpr bool IsMosaic(CellAttributes a) { return Has(a, kMosaic); }
constexpr bool IsText(CellAttributes a) { return !Has(a, kMosaic); }

}  // namespace attr

// Text, steady, white on black: the terminal's state after a reset.
inline constexpr CellAttributes kTextAttributes = attr::kSteady | kWhite;
static_assert(kTextAttributes == 0x0207);

// Mosaic, steady, white on black: the attributes of a blank model cell, and
// those used for the cell left of column 0 (no zone attribute set).
inline constexpr CellAttributes kBlankAttributes = attr::kMosaic | attr::kSteady | kWhite;
static_assert(kBlankAttributes == 0x2207);

// The encoder's view of the attributes after a positioning by US or RS, which
// resets them: text, white on black, normal size, not inverse, steady, no
// lining; the masked and DRCS bits keep their values.
constexpr CellAttributes ResetAttributes(CellAttributes current) {
  return attr::TakeBits(kTextAttributes, current,
                        attr::kMasked | attr::kDrcs | attr::kDelimiter | attr::kUnused);
}
static_assert(ResetAttributes(0xFFFF) == ((0xFFFF & 0xDA07) | 0x0207));
static_assert(ResetAttributes(0x25FD) == ((0x25FD & 0xDA07) | 0x0207));

}  // namespace miralux
