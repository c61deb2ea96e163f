// What a Minitel shows: 25 rows of 40 cells (row 0 the status row, rows
// 1..24 the page), each holding a character, the set it comes from and the
// attributes it was written with, and the 8 x 10 patterns of the two
// downloadable sets G'0 and G'1. Zone attributes of text (background,
// lining, masking) belong to the delimiters and to the mosaic characters
// and hold to their right; ShowCell resolves them, and which half of a
// double-size character each cell shows, as a Minitel 1B's character
// generator draws its memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace miralux::viewer {

inline constexpr int kScreenColumns = 40;
inline constexpr int kScreenRows = 25;  // 0 is the status row
inline constexpr int kLastScreenColumn = 39;
inline constexpr int kLastScreenRow = 24;
// The status row's last four columns belong to the terminal: columns 36 and
// 37 show no character, in the background of column 35; column 38 holds the
// terminal's connection letter; column 39 shows the last character written
// at or beyond it.
inline constexpr int kFirstReservedStatusColumn = 36;
inline constexpr int kConnectionLetterColumn = 38;
inline constexpr int kCellWidth = 8;    // pixels
inline constexpr int kCellHeight = 10;  // pixels

// The terminal's colour numbers, in the order of the ESC colour codes
// (foreground ESC 0x40 + n, background ESC 0x50 + n).
enum class Colour : uint8_t {
  kBlack = 0,
  kRed = 1,
  kGreen = 2,
  kYellow = 3,
  kBlue = 4,
  kMagenta = 5,
  kCyan = 6,
  kWhite = 7,
};

// The set a character was drawn from.
enum class CharacterSet : uint8_t {
  kG0,      // text (SI)
  kG1,      // mosaic (SO)
  kG2,      // supplementary set, one character after SS2
  kDrcsG0,  // downloaded set designated in place of G0
  kDrcsG1,  // downloaded set designated in place of G1
};

inline constexpr bool IsMosaicSet(CharacterSet set) {
  return set == CharacterSet::kG1 || set == CharacterSet::kDrcsG1;
}

// Size of a text character: bit 0 double height, bit 1 double width.
inline constexpr uint8_t kNormalSize = 0;
inline constexpr uint8_t kDoubleHeight = 1;
inline constexpr uint8_t kDoubleWidth = 2;
inline constexpr uint8_t kDoubleSize = kDoubleHeight | kDoubleWidth;

// Zone attributes: set by a delimiter (a text space written after a zone
// attribute code) or, for the background, by a mosaic character.
struct Zone {
  Colour background = Colour::kBlack;
  bool lining = false;  // underlined text
  bool masked = false;  // concealed

  friend bool operator==(const Zone&, const Zone&) = default;
};

struct TerminalCell {
  uint8_t code = 0x20;   // 0x20..0x7F in its set; 0 for what REP repeats before any character
  uint8_t accent = 0;    // G2 diacritic (0x41..0x4F) over a G0 letter; 0 for none
  CharacterSet set = CharacterSet::kG0;
  Colour foreground = Colour::kWhite;
  // Mosaics: the character's own background. Delimiters: the zone they open.
  // Other text: the background in force when written (the zone decides).
  Colour background = Colour::kBlack;
  uint8_t size = kNormalSize;  // of the whole character, as written into each of its cells
  // Which half the cell shows: as written, for a Minitel 2; a 1B's character
  // generator tells it from the neighbouring cells instead (ShowCell).
  bool upper = false;  // the upper half of a double-height character
  bool right = false;  // the right half of a double-width character
  bool flashing = false;
  bool inverse = false;    // text only
  bool lining = false;     // mosaics: separated blocks; delimiters: the zone's lining
  bool masked = false;     // delimiters: the zone's masking
  bool delimiter = false;  // opened a zone (text space, or mosaic space for masking)

  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// A cleared cell (FF, a row scrolled in, an erasure, and every cell at
// power-up): a mosaic space, white on black. Like any mosaic it sets the
// background of the text after it, so a zone never runs on over cleared cells.
inline constexpr TerminalCell kClearedCell = [] {
  TerminalCell cell;
  cell.set = CharacterSet::kG1;
  return cell;
}();

using ScreenRow = std::array<TerminalCell, kScreenColumns>;
using ScreenCells = std::array<ScreenRow, kScreenRows>;

constexpr ScreenCells ClearedCells() {
  ScreenCells cells{};
  for (ScreenRow& row : cells) row.fill(kClearedCell);
  return cells;
}

inline constexpr int kDrcsCharacters = 94;  // codes 0x21..0x7E
inline constexpr int kDrcsPatternBytes = 10;  // one byte per pixel row, bit 7 leftmost
using DrcsPattern = std::array<uint8_t, kDrcsPatternBytes>;

// A photo drawn over the cells: its grey pixels, placed at pixel (x, y) of
// the screen (8 x 10 pixels a cell), clipped to the screen.
struct Photo {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // width x height, row by row
};

struct MinitelScreen {
  ScreenCells cells = ClearedCells();  // [row][col]
  // Drawn as a Minitel 1B's character generator draws its memory: the halves
  // of double-size characters paired from their neighbours, flashing
  // inverse, the status row's last columns. Off for a page for a Minitel 2
  // (one with downloadable characters), whose cells are drawn as written:
  // each keeps the half the decoder wrote into it.
  bool firmware_1b = true;
  std::vector<Photo> photos;  // in the order they came, each over the ones before; FF removes them
  // [0] G'0, [1] G'1; the pattern of code c at c - 0x21. All zero until loaded.
  std::array<std::array<DrcsPattern, kDrcsCharacters>, 2> drcs{};
};

// A cell as it shows: its character and the colours and zone in force there.
struct ShownCell {
  TerminalCell cell;     // the character the cell shows, with the half it shows
  Zone zone;             // the zone attributes in force at the cell
  Colour ink;            // colour of the character's lit pixels (inverse applied)
  Colour paper;          // colour of the others (inverse applied)
  bool concealed;        // masked: only the paper shows
  bool underlined;       // text with lining in force
  // The right half of a double-width character at single width: its right
  // four pixel columns in the cell's left four, the rest paper.
  bool narrow_half = false;
};

using ShownRow = std::array<ShownCell, kScreenColumns>;

// The cells of a row as they show, resolved from the left in one pass.
void ShowRow(const MinitelScreen& screen, int row, ShownRow& shown);

ShownCell ShowCell(const MinitelScreen& screen, int col, int row);

// The DRCS pattern a cell of a downloaded set shows (the current one: a
// redefined character changes every cell that shows it).
const DrcsPattern& DrcsPatternOf(const MinitelScreen& screen, const TerminalCell& cell);

}  // namespace miralux::viewer
