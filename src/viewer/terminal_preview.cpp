#include "viewer/terminal_preview.h"

#include "viewer/character_font.h"
#include "viewer/screen_image.h"

namespace miralux::viewer {

namespace {

constexpr uint8_t kLeftColumn = 0x15;   // blocks 0, 2, 4
constexpr uint8_t kRightColumn = 0x2A;  // blocks 1, 3, 5
constexpr uint8_t kAllBlocks = 0x3F;
constexpr uint32_t kFirstSextant = 0x1FB00;  // blocks 0b000001
constexpr uint32_t kFullBlock = 0x2588;
constexpr uint32_t kLeftHalfBlock = 0x258C;
constexpr uint32_t kRightHalfBlock = 0x2590;
constexpr uint32_t kUpperHalfBlock = 0x2580;

// Block rows 3, 4 and 3 pixels high, columns 4 pixels wide.
constexpr int kBandTop[4] = {0, 3, 7, 10};

std::string Utf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Unicode for a G2 symbol; 0 for none.
uint32_t SymbolCodePoint(uint8_t code) {
  struct Entry {
    uint8_t code;
    uint32_t point;
  };
  constexpr Entry kSymbols[] = {
      {0x23, 0x00A3}, {0x24, 0x0024}, {0x26, 0x0023}, {0x27, 0x00A7}, {0x2C, 0x2190},
      {0x2D, 0x2191}, {0x2E, 0x2192}, {0x2F, 0x2193}, {0x30, 0x00B0}, {0x31, 0x00B1},
      {0x38, 0x00F7}, {0x3C, 0x00BC}, {0x3D, 0x00BD}, {0x3E, 0x00BE}, {0x6A, 0x0152},
      {0x7A, 0x0153}, {0x7B, 0x00DF},
  };
  for (const Entry& e : kSymbols) {
    if (e.code == code) return e.point;
  }
  return 0;
}

// The combining mark of a G2 diacritic; 0 for none.
uint32_t CombiningMark(uint8_t diacritic) {
  switch (diacritic) {
    case 0x41: return 0x0300;  // grave
    case 0x42: return 0x0301;  // acute
    case 0x43: return 0x0302;  // circumflex
    case 0x48: return 0x0308;  // diaeresis
    case 0x4B: return 0x0327;  // cedilla
    default: return 0;
  }
}

// The cell as a text character, or empty when it is drawn by its coverage.
// A double-size letter is written in the cell of its lower left part, the
// cells of its other parts left blank.
std::string TextOf(const ShownCell& shown) {
  const TerminalCell& cell = shown.cell;
  if (shown.concealed) return "";
  const bool text = (cell.set == CharacterSet::kG0 && cell.code >= 0x20 && cell.code <= 0x7E) ||
                    (cell.set == CharacterSet::kG2 && SymbolCodePoint(cell.code) != 0);
  if (text && (cell.upper || cell.right)) return " ";
  if (cell.set == CharacterSet::kG0 && cell.code >= 0x20 && cell.code <= 0x7E) {
    std::string text = Utf8(cell.code);
    if (ShowsAccent(cell.accent, cell.code)) {
      if (const uint32_t mark = CombiningMark(cell.accent)) text += Utf8(mark);
    }
    return text;
  }
  if (cell.set == CharacterSet::kG2) {
    if (const uint32_t point = SymbolCodePoint(cell.code)) return Utf8(point);
  }
  return "";
}

std::string ColourCode(bool background, Rgb rgb) {
  return "\x1B[" + std::string(background ? "48" : "38") + ";2;" + std::to_string(rgb.r) + ";" +
         std::to_string(rgb.g) + ";" + std::to_string(rgb.b) + "m";
}

}  // namespace

uint8_t CellCoverage(const MinitelScreen& screen, int col, int row) {
  return ShownCoverage(screen, ShowCell(screen, col, row));
}

uint8_t ShownCoverage(const MinitelScreen& screen, const ShownCell& shown) {
  const CellBitmap ink = CellInk(screen, shown);
  uint8_t blocks = 0;
  for (int band = 0; band < 3; ++band) {
    for (int side = 0; side < 2; ++side) {
      int lit = 0;
      int all = 0;
      for (int y = kBandTop[band]; y < kBandTop[band + 1]; ++y) {
        for (int x = side * 4; x < side * 4 + 4; ++x) {
          ++all;
          if (ink[y] & (0x80 >> x)) ++lit;
        }
      }
      if (2 * lit >= all) blocks |= static_cast<uint8_t>(1 << (band * 2 + side));
    }
  }
  return blocks;
}

std::string SextantOf(uint8_t blocks) {
  blocks &= kAllBlocks;
  if (blocks == 0) return " ";
  if (blocks == kAllBlocks) return Utf8(kFullBlock);
  if (blocks == kLeftColumn) return Utf8(kLeftHalfBlock);
  if (blocks == kRightColumn) return Utf8(kRightHalfBlock);
  // The sextants run through the patterns 1..62 in order, the two half blocks left out.
  const uint32_t index = blocks - 1u - (blocks > kLeftColumn ? 1u : 0u) - (blocks > kRightColumn ? 1u : 0u);
  return Utf8(kFirstSextant + index);
}

std::string PreviewScreen(const MinitelScreen& screen, bool in_colour) {
  std::string out;
  ShownRow shown_row;
  for (int row = 0; row < kScreenRows; ++row) {
    bool first = true;
    Rgb ink{}, paper{};
    ShowRow(screen, row, shown_row);
    for (int col = 0; col < kScreenColumns; ++col) {
      const ShownCell& shown = shown_row[col];
      const Rgb cell_ink = ShownRgb(shown.ink, in_colour);
      const Rgb cell_paper = ShownRgb(shown.paper, in_colour);
      if (first || !(cell_ink == ink)) out += ColourCode(false, cell_ink);
      if (first || !(cell_paper == paper)) out += ColourCode(true, cell_paper);
      first = false;
      ink = cell_ink;
      paper = cell_paper;
      const std::string text = TextOf(shown);
      if (text.empty()) {
        out += SextantOf(ShownCoverage(screen, shown));
      } else if (shown.underlined) {
        out += "\x1B[4m" + text + "\x1B[24m";  // underline on, off
      } else {
        out += text;
      }
    }
    out += "\x1B[0m\n";
  }
  return out;
}

std::string PreviewHalfBlocks(const ScreenImage& image, bool in_colour) {
  const std::string block = Utf8(kUpperHalfBlock);
  std::string out;
  for (int y = 0; y < kScreenHeight; y += 2) {
    Rgb ink{}, paper{};
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb upper = PixelRgb(image, x, y, in_colour);
      const Rgb lower = y + 1 < kScreenHeight ? PixelRgb(image, x, y + 1, in_colour) : Rgb{0, 0, 0};
      if (x == 0 || !(upper == ink)) out += ColourCode(false, upper);
      if (x == 0 || !(lower == paper)) out += ColourCode(true, lower);
      ink = upper;
      paper = lower;
      out += block;
    }
    out += "\x1B[0m\n";
  }
  return out;
}

}  // namespace miralux::viewer
