#include "viewer/screen_image.h"

#include "viewer/character_font.h"

namespace miralux::viewer {

namespace {

constexpr uint8_t kFullRow = 0xFF;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kDel = 0x7F;        // the full block in G'0 and G'1
constexpr int kUnderlineRow = kCellHeight - 1;

CellBitmap FullCell() {
  CellBitmap bitmap;
  bitmap.fill(kFullRow);
  return bitmap;
}

// The whole character, 8 x 10, before its size: the terminal's own shapes,
// or the downloaded pattern.
CellBitmap CharacterBitmap(const MinitelScreen& screen, const TerminalCell& cell) {
  if (cell.code == 0 && cell.set != CharacterSet::kDrcsG0 && cell.set != CharacterSet::kDrcsG1) {
    return CodeZeroShape();
  }
  switch (cell.set) {
    case CharacterSet::kG0:
      return AccentedShape(cell.accent, cell.code);  // the bare letter without a diacritic
    case CharacterSet::kG2: return SymbolShape(cell.code);
    case CharacterSet::kG1: return MosaicShape(cell.code, cell.lining);
    case CharacterSet::kDrcsG0:
    case CharacterSet::kDrcsG1: {
      if (cell.code == kSpace) return CellBitmap{};
      if (cell.code == kDel) return FullCell();
      return DrcsPatternOf(screen, cell);
    }
  }
  return CellBitmap{};
}

// Bit x of a bitmap row, x = 0 leftmost.
bool Lit(uint8_t row, int x) { return (row & (0x80 >> x)) != 0; }

}  // namespace

CellBitmap CellInk(const MinitelScreen& screen, const ShownCell& shown) {
  const TerminalCell& cell = shown.cell;
  if (shown.concealed) return CellBitmap{};
  CellBitmap whole = CharacterBitmap(screen, cell);
  if (shown.underlined) whole[kUnderlineRow] = kFullRow;
  const bool tall = (cell.size & kDoubleHeight) != 0;
  const bool wide = (cell.size & kDoubleWidth) != 0;
  if (!tall && !wide) return whole;
  CellBitmap part{};
  for (int y = 0; y < kCellHeight; ++y) {
    const int sy = tall ? (cell.upper ? 0 : kCellHeight / 2) + y / 2 : y;
    if (shown.narrow_half) {
      // The right half at single width: its four columns moved to the left.
      part[y] = static_cast<uint8_t>((whole[sy] << (kCellWidth / 2)) & 0xF0);
      continue;
    }
    uint8_t row = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      const int sx = wide ? (cell.right ? kCellWidth / 2 : 0) + x / 2 : x;
      if (Lit(whole[sy], sx)) row |= static_cast<uint8_t>(0x80 >> x);
    }
    part[y] = row;
  }
  return part;
}

ScreenImage DrawScreen(const MinitelScreen& screen) {
  ScreenImage image;
  image.pixels.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  ShownRow shown_row;
  for (int row = 0; row < kScreenRows; ++row) {
    ShowRow(screen, row, shown_row);
    for (int col = 0; col < kScreenColumns; ++col) {
      const ShownCell& shown = shown_row[col];
      const CellBitmap ink = CellInk(screen, shown);
      for (int y = 0; y < kCellHeight; ++y) {
        Colour* line = &image.pixels[static_cast<std::size_t>(row * kCellHeight + y) * kScreenWidth +
                                     col * kCellWidth];
        for (int x = 0; x < kCellWidth; ++x) line[x] = Lit(ink[y], x) ? shown.ink : shown.paper;
      }
    }
  }
  for (const Photo& photo : screen.photos) {
    if (image.photo.empty()) image.photo.assign(image.pixels.size(), -1);
    for (int y = 0; y < photo.height && photo.y + y < kScreenHeight; ++y) {
      for (int x = 0; x < photo.width && photo.x + x < kScreenWidth; ++x) {
        image.photo[static_cast<std::size_t>(photo.y + y) * kScreenWidth + photo.x + x] =
            photo.grey[static_cast<std::size_t>(y) * photo.width + x];
      }
    }
  }
  return image;
}

uint8_t GreyOf(Colour colour) {
  // Percent of white, by colour number (black, red, green, yellow, blue,
  // magenta, cyan, white).
  constexpr int kPercent[8] = {0, 50, 70, 90, 40, 60, 80, 100};
  const int percent = kPercent[static_cast<int>(colour) & 7];
  return static_cast<uint8_t>((percent * 255 + 50) / 100);  // rounded
}

Rgb RgbOf(Colour colour) {
  const int n = static_cast<int>(colour) & 7;  // bit 0 red, bit 1 green, bit 2 blue
  return Rgb{static_cast<uint8_t>((n & 1) ? 255 : 0), static_cast<uint8_t>((n & 2) ? 255 : 0),
             static_cast<uint8_t>((n & 4) ? 255 : 0)};
}

Rgb ShownRgb(Colour colour, bool in_colour) {
  if (in_colour) return RgbOf(colour);
  const uint8_t grey = GreyOf(colour);
  return Rgb{grey, grey, grey};
}

Rgb PixelRgb(const ScreenImage& image, int x, int y, bool in_colour) {
  const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
  if (!image.photo.empty() && image.photo[i] >= 0) {
    const auto grey = static_cast<uint8_t>(image.photo[i]);
    return Rgb{grey, grey, grey};
  }
  return ShownRgb(image.pixels[i], in_colour);
}

}  // namespace miralux::viewer
