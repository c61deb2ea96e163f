// Streams a Minitel 1B was seen to draw in its own ways, each as few bytes
// as show one of them, played on the viewer's Minitel and drawn in colour:
// the whole screen must be the 1B's, pixel for pixel, as photographed from
// its screen (data/minitel-1b/NAME.png, 320 x 250, saturated colours, the
// flashing characters in their lit phase). The letter the terminal shows at
// row 0, column 38 is its own and is left out. Played as for a Minitel 2
// (the viewer without the 1B's ways), each stream differs from the 1B in the
// cells the case names, and nowhere else.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

namespace miralux::viewer {
namespace {

struct Case {
  const char* name;    // of the picture
  const char* stream;  // in hexadecimal, played from power-up (no FF)
  // The cells (row,column, or a run row,first-row,last) where the 1B's ways
  // show: the stream played as for a Minitel 2 differs there alone.
  const char* cells;
  const char* shows;   // what the 1B shows
};

const Case kCases[] = {
      {"sub-block", "1a", "1,0",
       "SUB draws a block filling the cell at row 1, column 0 in the foreground colour, white, and moves the cursor on."},
      {"sub-in-escape", "1b281a", "1,0",
       "SUB inside the escape sequence begun by ESC 0x28 ends that sequence and still draws its white block at row 1, column 0."},
      {"dw-at-col39", "1f42681b4e65", "2,39",
       "A double-width 'e' written at row 2, column 39 is drawn there at normal width."},
      {"dsize-at-col39", "1f58681b4f7a", "23,39 24,39",
       "A double-size 'z' written at row 24, column 39 is drawn there as double height only, at normal width, its upper half at row 23."},
      {"dw-at-col39-after-bs", "081b4e55", "24,39",
       "BS from row 1, column 0 goes to row 24, column 39, where a double-width 'U' is then drawn at normal width."},
      {"syn-g2-arrow", "162c", "1,0",
       "SYN followed by 0x2C shows the G2 left arrow, as SS2 0x2C does."},
      {"syn-g2-unused", "1665", "1,0",
       "SYN followed by 0x65 shows what SS2 0x65 shows, a line along the bottom pixel row of the cell (an unused G2 code)."},
      {"esc35-byte", "1b3529", "1,0",
       "ESC 0x35 takes the byte after it: the ')' is not shown."},
      {"esc37-byte", "1b3767", "1,0",
       "ESC 0x37 takes the byte after it: the 'g' is not shown."},
      {"esc25-text", "1b253e76", "1,0",
       "ESC 0x25 and the byte after it stop the display: the 'v' that follows is not shown, nor would anything be until ESC 0x25 0x40 or ESC 0x2F 0x3F."},
      {"esc25-at-sign-first", "1b254046", "1,0",
       "ESC 0x25 0x40 right at the start does not end the state that ESC 0x25 begins: the 'F' after it is not shown."},
      {"ss2-44-letter", "194441", "1,0 1,1",
       "SS2 0x44 then 'A' shows a plain 'A', without any mark, at row 1, column 0: the three codes take one cell."},
      {"ss2-4a-letter", "194a61", "1,0 1,1",
       "SS2 0x4A then 'a' shows a plain 'a', without any mark, at row 1, column 0: the three codes take one cell."},
      {"si-bg-space", "1b510f20", "1,0",
       "A red background chosen in text mode, then SI, then a space: the space is red, the waiting colour validated as if SI had not come."},
      {"si-bg-mosaic", "1b510f0e24", "1,0",
       "A red background chosen in text mode, then SI, SO and a mosaic: the mosaic is drawn on red."},
      {"si-underline", "1b5a0f2020", "1,1",
       "Underline start, SI, two spaces: the first space validates the underline as if SI had not come, so the second space is underlined."},
      {"row1-dheight-then-lf", "1b4d700a55", "1,1 2,1",
       "A double-height 'p' on row 1 is drawn at normal size and sets the size back to normal, so the 'U' after LF, on row 2, is normal size."},
      {"row1-dsize-col39", "1f41681b4f6d65", "1,0-1,1 2,0 2,1",
       "A double-size 'm' at row 1, column 39 is drawn at normal size and sets the size back to normal, so the 'e' that follows at row 2, column 0 is normal size."},
      {"dw-left-half-overwritten", "1b4e470d1b4c2c", "1,1 1,2",
       "A double-width 'G' at row 1, columns 0 and 1, whose left half is then overwritten by a normal ',': column 1 shows the left half of the 'G' and column 2 its right half at single width."},
      {"dw-right-half-overwritten", "1f4c421b4e37761f4c4576", "12,4",
       "A normal 'v' written into the right half of a double-width 'v' at row 12, column 4 is not shown: the cell keeps the right half of the double-width 'v', at single width."},
      {"dw-right-half-col39", "1f43671b4e621f436872", "3,39",
       "A normal 'r' written into the right half of a double-width 'b' at row 3, column 39 is not shown: the cell shows the right half of the 'b' at single width."},
      {"rep-first", "1242", "1,0-1,1",
       "REP 2 before any character repeats the small mark of character code 0 at row 1, columns 0 and 1."},
      {"esc-two-intermediates", "1b212142", "1,0",
       "ESC 0x21 0x21 0x42 is a single escape sequence whose final byte is the 'B': nothing is shown."},
      {"esc-intermediates-final-g", "1b2e2a67", "1,0",
       "ESC 0x2E 0x2A 0x67 is a single escape sequence whose final byte is the 'g': nothing is shown."},
      {"row0-col39", "1f40656f307a6e", "0,39",
       "Text written on row 0 from column 36 leaves its fourth character, 'n', at column 39, where the 1B shows it."},
      {"row0-rep-to-col39", "1f404253126c", "0,39",
       "'S' repeated along row 0 from column 1 reaches column 39 and stays there: the 1B shows an 'S' at row 0, column 39."},
      {"can-at-col39", "1f43416c1f436818", "3,0",
       "CAN at row 3, column 39 also clears the 'l' at row 3, column 0."},
      {"rep-count-below-40", "1224", "1,0",
       "REP followed by '$' (0x24) repeats nothing, and the '$' is not shown."},
      {"rep-count-below-40-after-char", "411224", "1,1",
       "'A', REP, '$': the 'A' is not repeated and the '$' is not shown."},
      {"dheight-upper-overwritten", "1f42681b4d781f416823", "2,39",
       "A double-height 'x' at row 2, column 39 whose upper half, at row 1, is overwritten by '#': row 2, column 39 now shows the upper half of the 'x'."},
      {"dheight-upper-overwritten-2", "1f43411b4d31461f424241", "3,1",
       "Double-height '1F' on row 3 whose 'F' has its upper half (row 2, column 1) overwritten by 'A': row 3, column 1 shows the upper half of the 'F'."},
      {"flash-inverse", "1b481b5d4d", "1,0",
       "A flashing inverse 'M' is drawn as a cell filled with white, its foreground colour."},
      {"row0-cols36-37-background", "1f405f0e2c535453581b5128", "0,36-0,37",
       "A mosaic on red at row 0, column 35 makes columns 36 and 37 of row 0 red as well."},
      {"can-dsize-mosaic", "1f4e410e1b511b4f18", "13,0-13,39",
       "CAN at row 14 with double size selected and a red mosaic background also fills row 13 with red."},
      {"can-dsize-after-lf", "0e1b570a1b4f18", "1,0-1,39",
       "CAN at row 2 with double size selected and a white mosaic background also fills row 1 with white."},
      {"csi-insert-lines", "1f4d414c1f49411b5b354c", "13,0",
       "CSI 5 L at row 9 moves the 'L' of row 13 down to row 18 but leaves it at row 13 as well: only row 9 is blanked."},
      {"rep-waits-across-esc61", "121b613d", "1,0",
       "REP, ESC 0x61, '=': the '=' becomes the REP count, so nothing is repeated and nothing is shown."},
      {"gs-waits-across-esc61", "1d1b6126", "1,0",
       "GS, ESC 0x61, '&': GS still takes the byte after ESC 0x61, so the '&' is not shown."},
      {"csi-delete-one-char", "781b5b50", "1,0",
       "'x' then CSI P: the character at the cursor is deleted and column 0 is blanked as well, so the 'x' is gone."},
      {"csi-insert-chars", "1f4441541b5b34481b5b40", "4,0 4,1",
       "CSI @ inserts nothing: the 'T' at row 4, column 0 stays where it is."},
      {"rep-after-so-g2", "19310e1268", "1,1-1,39 2,0",
       "After the G2 '±' (SS2 0x31) and SO, REP 40 repeats the mosaic 0x31."},
};

std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The cells a list names, as "row,column" words in order; a run
// "row,first-row,last" named cell by cell.
std::string CellList(const std::string& list) {
  std::string cells;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(at, end - at);
    at = end + 1;
    const std::size_t dash = word.find('-');
    const std::size_t comma = word.find(',');
    const int row = std::stoi(word.substr(0, comma));
    const int first = std::stoi(word.substr(comma + 1));
    const int last = dash == std::string::npos ? first : std::stoi(word.substr(word.find(',', dash) + 1));
    for (int col = first; col <= last; ++col) cells += " " + std::to_string(row) + "," + std::to_string(col);
  }
  return cells;
}

// The cells whose pixels differ between a screen and another picture of it
// (the colour of each pixel), as CellList gives them. The connection letter
// of the status row is left out.
std::string DifferingCells(const ScreenImage& a, const std::function<Rgb(int x, int y)>& b) {
  std::string cells;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      if (row == 0 && col == kConnectionLetterColumn) continue;
      bool same = true;
      for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
        for (int x = col * kCellWidth; x < (col + 1) * kCellWidth; ++x) {
          const Rgb p = PixelRgb(a, x, y, true);
          const Rgb q = b(x, y);
          same = same && p.r == q.r && p.g == q.g && p.b == q.b;
        }
      }
      if (!same) cells += " " + std::to_string(row) + "," + std::to_string(col);
    }
  }
  return cells;
}

ScreenImage Played(const std::string& bytes) {
  auto terminal = std::make_unique<MinitelTerminal>();
  Feed(*terminal, bytes);
  EndOfStream(*terminal);
  return DrawScreen(terminal->screen);
}

// The picture's pixels, RGB, row by row; empty when it cannot be read.
std::vector<uint8_t> ReadRgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (image.width != kScreenWidth || image.height != kScreenHeight ||
      !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return pixels;
}

TEST(Minitel1BCases, EveryStreamDrawsTheScreenOfThe1B) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.shows);
    const std::vector<uint8_t> want = ReadRgb(std::string(MIRALUX_TEST_DATA) + "/minitel-1b/" + c.name + ".png");
    ASSERT_FALSE(want.empty()) << "the 1B's picture cannot be read";
    const ScreenImage image = Played(Bytes(c.stream));
    // Designating G'0 and the standard set again makes the page one for a
    // Minitel 2, and changes nothing else.
    const ScreenImage as_minitel_2 = Played(Bytes("1b2820421b2840") + Bytes(c.stream));
    EXPECT_EQ(DifferingCells(image, [&](int x, int y) { return PixelRgb(as_minitel_2, x, y, true); }),
              CellList(c.cells));
    const std::string differing = DifferingCells(image, [&](int x, int y) {
      const uint8_t* w = &want[(static_cast<std::size_t>(y) * kScreenWidth + x) * 3];
      return Rgb{w[0], w[1], w[2]};
    });
    EXPECT_EQ(differing, "") << "cells (row,column) drawn otherwise than the 1B";
  }
}

}  // namespace
}  // namespace miralux::viewer
