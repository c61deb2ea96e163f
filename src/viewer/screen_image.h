// The screen drawn in pixels, 8 x 10 a cell (320 x 250 for the 25 rows),
// each pixel one of the eight colours; and how the colours look: the grey
// levels of a monochrome Minitel or the colours of a colour one.
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/minitel_screen.h"

namespace miralux::viewer {

inline constexpr int kScreenWidth = kScreenColumns * kCellWidth;   // 320 pixels
inline constexpr int kScreenHeight = kScreenRows * kCellHeight;    // 250 pixels

// The pixels a cell lights, one byte per pixel row, bit 7 leftmost: its part
// of the character (double size applied), separated mosaic blocks, the
// underline; none when the cell is concealed.
using CellBitmap = std::array<uint8_t, kCellHeight>;
CellBitmap CellInk(const MinitelScreen& screen, const ShownCell& shown);

struct ScreenImage {
  std::vector<Colour> pixels;  // kScreenWidth x kScreenHeight, row by row
  // Empty without a photo; else for every pixel the grey of the photo over
  // it (0..255), or -1 where the cells show.
  std::vector<int16_t> photo;
  Colour At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kScreenWidth + x]; }
};

ScreenImage DrawScreen(const MinitelScreen& screen);

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The grey a monochrome Minitel shows: black, blue, red, magenta, green,
// cyan, yellow and white at 0, 40, 50, 60, 70, 80, 90 and 100 %.
uint8_t GreyOf(Colour colour);
// The colour a colour Minitel shows.
Rgb RgbOf(Colour colour);
// GreyOf or RgbOf (as a grey) as asked.
Rgb ShownRgb(Colour colour, bool in_colour);

// What pixel (x, y) of the image shows: the photo's grey over it, or the
// colour of its cell as ShownRgb gives it.
Rgb PixelRgb(const ScreenImage& image, int x, int y, bool in_colour);

}  // namespace miralux::viewer
