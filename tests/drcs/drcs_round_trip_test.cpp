// DRCS pages of the sample photograph played on an independent decoder of
// the Minitel's videotex: in every download layout, at double size and in
// roll mode, the terminal shows what the encoder's model believes, cell for
// cell, and holds for every character the pattern the conversion designed,
// from the file as from the live codes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "drcs/drcs_conversion.h"
#include "drcs/drcs_setup.h"
#include "picture/geometry.h"
#include "platform/console.h"
#include "roundtrip/screen_match.h"
#include "support/grey_pcx.h"
#include "support/in_scratch_directory.h"
#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

namespace miralux {
namespace {

std::string SamplePicture() {
  return (std::filesystem::path(MIRALUX_TEST_DATA).parent_path().parent_path().parent_path() / "samples" /
          "coffee.pcx")
      .string();
}

struct Layout {
  const char* name;
  uint8_t method;
  int16_t n;
  uint8_t size;  // TT
  uint8_t first_row, rows;
  uint8_t columns = 40;
  uint8_t greys = 0;  // DG: the cells in two greys each
  uint8_t set1_count = 94;  // characters set 1 may use
  uint8_t colour = 0;  // CO, with DG: the cells in two of the eight colours each
};

const Layout kLayouts[] = {
    {"MT 0", 0, 0, 0, 1, 24},
    {"MT 1,3", 1, 3, 0, 1, 24},
    {"MT 1,0", 1, 0, 0, 1, 24},
    {"MT 1,-2", 1, -2, 0, 1, 24},
    {"MT 2", 2, 0, 0, 1, 24},
    {"MT 3", 3, 0, 0, 1, 24},
    // Rows 2 to 25 by the formula: roll mode, which scrolls only for the
    // last cell, held when roll mode is left (two rows for double height)
    // and then sent in page mode, where it scrolls nothing.
    {"double size, MT 0", 0, 0, 3, 2, 12},
    {"double size, MT 1,0", 1, 0, 3, 2, 12},
    {"roll mode, MT 0", 0, 0, 0, 1, 30},
    // The codes held back, the last cell with them, go out in roll mode.
    {"roll mode, MT 1,-2", 1, -2, 0, 1, 30},
    {"roll mode, double height, MT 1,0", 1, 0, 1, 2, 15},
    // Text rows on odd rows: the row ending row 23 scrolls the screen once.
    {"roll mode, double height from row 3", 0, 0, 1, 3, 15},
    // In greys: both sets, the colours of set 1 serial attributes, set 0's
    // background the zone's.
    {"greys, MT 0", 0, 0, 0, 1, 24, 40, 1},
    {"greys, MT 1,0", 1, 0, 0, 1, 24, 40, 1},
    {"greys, MT 1,-2", 1, -2, 0, 1, 24, 40, 1},
    {"greys, MT 3", 3, 0, 0, 1, 24, 40, 1},
    {"greys, roll mode, MT 0", 0, 0, 0, 1, 30, 40, 1},
    {"greys, a window, MT 2", 2, 0, 0, 3, 12, 20, 1},
    // In colour: the same sets and attributes, any two of the eight colours.
    {"colours, MT 0", 0, 0, 0, 1, 24, 40, 1, 94, 1},
    {"colours, MT 1,-2", 1, -2, 0, 1, 24, 40, 1, 94, 1},
    {"colours, roll mode, MT 0", 0, 0, 0, 1, 30, 40, 1, 94, 1},
    {"colours, a window, MT 2", 2, 0, 0, 3, 12, 20, 1, 94, 1},
    // Set 1 kept small: set 0 takes the characters on its zones' backgrounds.
    {"colours, set 1 of 10, MT 0", 0, 0, 0, 1, 24, 40, 1, 10, 1},
};

// A test's name from its layout's: letters and digits, '-' as "minus".
std::string LayoutName(const ::testing::TestParamInfo<Layout>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != 0; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    if (*c == '-') name += "minus";
  }
  return name;
}

class DrcsRoundTrip : public testing::InScratchDirectory, public ::testing::WithParamInterface<Layout> {
 protected:
  // Converts the sample with the layout's settings and saves it as PIC.
  void Convert(const Layout& layout, const std::string& pcx = {}) {
    if (pcx.empty()) {
      std::filesystem::copy_file(SamplePicture(), "COFFEE.PCX");
    } else {
      scratch_.Write("COFFEE.PCX", pcx);
    }
    SetStartValues(settings_);
    settings_.mode = ConversionMode::Drcs;
    settings_.PcxName = "COFFEE.PCX";
    settings_.OutputBase = "PIC";
    settings_.MT = {layout.method, layout.n};
    settings_.TT = layout.size;
    settings_.DG = layout.greys;
    settings_.CO = layout.colour;
    settings_.G1.count = layout.set1_count;
    settings_.M = {0, layout.first_row, layout.columns, layout.rows};
    settings_.C.port = 1;  // the live codes go to live_ (no port is opened)
    ASSERT_TRUE(OpenPcx(settings_.PcxName, reader_));
    PrepareGeometry(settings_, reader_.image, sampling_);
    SetupDrcs(settings_, sampling_, state_);
    SkipToFirstRow(reader_, sampling_);
    conversion_.live = [this](std::string_view codes) { live_ += codes; };
    platform::ConsoleCapture console;
    ASSERT_TRUE(ConvertDrcsPicture(conversion_, settings_, reader_, sampling_, state_, link_));
    SaveDrcs(conversion_, settings_, state_, 120);
    ClosePcx(reader_);
  }

  // Every character the conversion allocated shows its pattern on the terminal.
  ::testing::AssertionResult HoldsEveryPattern(const viewer::MinitelTerminal& terminal) const {
    int checked = 0;
    for (int s = 0; s < kDrcsSetCount; ++s) {
      const DrcsSet& set = state_.sets[s];
      for (int j = 1; j <= set.used; ++j) {
        const int code = 0x20 + set.first + j;
        const Bitmap& designed = PatternOf(state_.patterns, s, j);
        const viewer::DrcsPattern& held = terminal.screen.drcs[s][code - 0x21];
        if (!std::equal(designed.begin(), designed.end(), held.begin())) {
          return ::testing::AssertionFailure() << "set " << s << " code 0x" << std::hex << code;
        }
        ++checked;
      }
    }
    if (checked == 0) return ::testing::AssertionFailure() << "no character allocated";
    return ::testing::AssertionSuccess();
  }

  // The terminal after the saved page (the definitions first with MT 3),
  // and after the codes sent live, each named; every character allocated
  // holds its pattern and the screen shows the encoder's model.
  std::vector<std::pair<const char*, viewer::MinitelTerminal>> PlayedBothWays(const Layout& layout) {
    std::string file = scratch_.Read("PIC.VDT");
    if (layout.method == 3) file = scratch_.Read("PIC.DRC") + file;
    std::vector<std::pair<const char*, viewer::MinitelTerminal>> played;
    for (const auto& [what, codes] : {std::pair<const char*, const std::string&>{"the file", file},
                                      std::pair<const char*, const std::string&>{"the live codes", live_}}) {
      viewer::MinitelTerminal terminal;
      viewer::ResetTerminal(terminal);
      viewer::Feed(terminal, codes);
      EXPECT_TRUE(HoldsEveryPattern(terminal)) << what;
      EXPECT_TRUE(testing::ScreenShowsModel(terminal.screen, conversion_.model, {.glyphs = &conversion_.glyphs}))
          << what;
      played.emplace_back(what, terminal);
    }
    return played;
  }

  Settings settings_;
  PcxReader reader_;
  Sampling sampling_;
  DrcsState state_;
  Conversion conversion_;
  MinitelLink link_;
  std::string live_;
};

TEST_P(DrcsRoundTrip, TheTerminalShowsTheModelAndHoldsTheDesignedPatterns) {
  Convert(GetParam());
  if (HasFatalFailure()) return;
  PlayedBothWays(GetParam());
}

class DrcsDoubleSize : public DrcsRoundTrip {};

TEST_F(DrcsDoubleSize, ACellShapedLikeAMosaicIsDrawnWholeAtDoubleSize) {
  // The left half white: at normal size the mosaic of the left blocks. At
  // double size (one cell at row 2, covering columns 0-1 and rows 1-2) a
  // mosaic would show at normal size only, leaving holes; the cell is drawn
  // whole: the left 8 of its 16 pixel columns white over all 20 pixel rows.
  Convert(Layout{"double size", 0, 0, 3, 2, 1, 1},
          testing::GreyColumnsPcx({255, 255, 255, 255, 0, 0, 0, 0}, 10));
  if (HasFatalFailure()) return;
  viewer::MinitelTerminal terminal;
  viewer::ResetTerminal(terminal);
  viewer::Feed(terminal, scratch_.Read("PIC.VDT"));
  const viewer::ScreenImage image = viewer::DrawScreen(terminal.screen);
  std::string drawn;
  for (int y = 10; y < 30; ++y) {
    for (int x = 0; x < 16; ++x) drawn += image.At(x, y) == viewer::Colour::kWhite ? '#' : '.';
    drawn += '\n';
  }
  std::string whole;
  for (int y = 10; y < 30; ++y) whole += "########........\n";
  EXPECT_EQ(drawn, whole);
}

class DrcsGreys : public DrcsRoundTrip {};

// The page's colour codes, walked as the terminal takes them: a colour is
// never sent while it is already in force. The attributes go back to white
// on black at FF and at the absolute positionings US and RS; the definitions
// after the picture hold no ESC.
TEST_F(DrcsGreys, AColourIsSentOnlyWhenItChanges) {
  Convert(Layout{"greys", 0, 0, 0, 1, 24, 40, 1});
  if (HasFatalFailure()) return;
  const std::string page = scratch_.Read("PIC.VDT");
  int foreground = 7, background = 0;
  int colour_codes = 0, greys_used = 0;
  bool seen[8] = {};
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto b = static_cast<uint8_t>(page[i]);
    if (b == 0x1F && i + 1 < page.size() && page[i + 1] == 0x23) break;  // the definitions
    if (b == 0x0C || b == 0x1E || b == 0x1F) {
      foreground = 7, background = 0;
      if (b == 0x1F) i += 2;  // row and column
      continue;
    }
    if (b != 0x1B || i + 1 >= page.size()) continue;
    const auto code = static_cast<uint8_t>(page[++i]);
    // Colour numbers by code: black, red, green, yellow, blue, magenta, cyan, white.
    if ((code & 0xE8) == 0x40) {
      ++colour_codes;
      const int colour = code & 7;
      const bool is_background = (code & 0x10) != 0;
      int& in_force = is_background ? background : foreground;
      EXPECT_NE(colour, in_force) << "byte " << i << ": ESC 0x" << std::hex << int{code} << " repeats";
      in_force = colour;
      if (!seen[colour]) greys_used += 1, seen[colour] = true;
    } else if (code == 0x28 || code == 0x29) {
      i += page[i + 1] == 0x20 ? 2 : 1;  // a designation
    } else if (code == 0x5B) {
      while (i + 1 < page.size() && static_cast<uint8_t>(page[i + 1]) < 0x40) ++i;  // CSI: to the final byte
      ++i;
    }
  }
  EXPECT_GT(colour_codes, 200);  // the photograph needs many
  EXPECT_GE(greys_used, 6);
}

// A faint line (grey 60: 40 % grey, 102, is nearer than black) costs a
// character where the page would cost nothing; left black, it is 600 off
// over its 10 pixels against 420 drawn in 40 % grey, with a colour change.
// Four cells on one row: black; the faint line in pixel column 2; a white
// left half; the faint line again. After the black cell the line is left
// black; after the white cell, where the cursor is anyway, it is drawn.
TEST_F(DrcsGreys, AFaintLineIsLeftBlackWhereBlackCostsNothing) {
  const std::vector<uint8_t> line = {0, 0, 60, 0, 0, 0, 0, 0};
  std::vector<uint8_t> columns(8, 0);
  columns.insert(columns.end(), line.begin(), line.end());
  for (const uint8_t grey : {255, 255, 255, 255, 0, 0, 0, 0}) columns.push_back(grey);
  columns.insert(columns.end(), line.begin(), line.end());
  Convert(Layout{"greys, one row", 0, 0, 0, 1, 1, 4, 1}, testing::GreyColumnsPcx(columns, 10));
  if (HasFatalFailure()) return;
  viewer::MinitelTerminal terminal;
  viewer::ResetTerminal(terminal);
  viewer::Feed(terminal, scratch_.Read("PIC.VDT"));
  const viewer::ScreenImage image = viewer::DrawScreen(terminal.screen);
  // Row 1 of the screen: pixel rows 10 to 19; each cell's pixel columns
  // drawn '#' where not black.
  const auto drawn = [&](int cell) {
    std::string rows;
    for (int y = 10; y < 20; ++y) {
      for (int x = 8 * cell; x < 8 * cell + 8; ++x) rows += image.At(x, y) == viewer::Colour::kBlack ? '.' : '#';
    }
    return rows;
  };
  std::string black, line_drawn, half;
  for (int y = 0; y < 10; ++y) black += "........", line_drawn += "..#.....", half += "####....";
  EXPECT_EQ(drawn(0), black);
  EXPECT_EQ(drawn(1), black);
  EXPECT_EQ(drawn(2), half);
  EXPECT_EQ(drawn(3), line_drawn);
  EXPECT_EQ(viewer::GreyOf(image.At(26, 15)), 102);  // the line in 40 % grey
}

// White cells after a black one, on a row that starts white on black: each
// is the full block in the white in force (the encoder takes it from
// whichever set costs nothing), so the page sends no colour; the black cell
// is left as it is.
TEST_F(DrcsGreys, UniformCellsTakeTheColourInForceAsFullBlocks) {
  std::vector<uint8_t> columns(8, 0);
  columns.resize(32, 255);
  Convert(Layout{"greys, one row", 0, 0, 0, 1, 1, 4, 1}, testing::GreyColumnsPcx(columns, 10));
  if (HasFatalFailure()) return;
  const std::string page = scratch_.Read("PIC.VDT");
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    const auto next = static_cast<uint8_t>(page[i + 1]);
    EXPECT_FALSE(page[i] == 0x1B && (next & 0xE8) == 0x40) << "a colour code at byte " << i;
  }
  viewer::MinitelTerminal terminal;
  viewer::ResetTerminal(terminal);
  viewer::Feed(terminal, page);
  const viewer::ScreenImage image = viewer::DrawScreen(terminal.screen);
  for (const int x : {0, 7}) EXPECT_EQ(image.At(x, 15), viewer::Colour::kBlack) << x;
  for (const int x : {8, 20, 31}) EXPECT_EQ(image.At(x, 15), viewer::Colour::kWhite) << x;
}

// The terminal's drawing from pixel row `first_pixel_row` as '#' (white), '+' (50 % grey)
// and '.' (black), pixel row by pixel row, over `cells` cells.
std::string DrawnRow(const viewer::MinitelTerminal& terminal, int first_pixel_row, int pixel_rows, int cells) {
  const viewer::ScreenImage image = viewer::DrawScreen(terminal.screen);
  std::string drawn;
  for (int y = first_pixel_row; y < first_pixel_row + pixel_rows; ++y) {
    for (int x = 0; x < 8 * cells; ++x) {
      const uint8_t grey = viewer::GreyOf(image.At(x, y));
      drawn += grey == 255 ? '#' : grey == 0 ? '.' : (grey >= 126 && grey <= 129) ? '+' : '?';
    }
    drawn += '\n';
  }
  return drawn;
}

// Set 1 closed: a cell of white and 50 % grey after a cell of 50 % grey is
// drawn from set 0, its white pixels lit in the foreground on the 50 % grey
// the cell to its left gives the zone.
TEST_F(DrcsGreys, ACellOfTwoGreysIsDrawnFromTheTextSetOnTheZonesBackground) {
  std::vector<uint8_t> columns(8, 128);
  for (const uint8_t grey : {255, 255, 255, 255, 128, 128, 128, 128}) columns.push_back(grey);
  Convert(Layout{"greys, set 0 alone", 0, 0, 0, 1, 1, 2, 1, 0}, testing::GreyColumnsPcx(columns, 10));
  if (HasFatalFailure()) return;
  EXPECT_EQ(state_.sets[0].used, 1);
  EXPECT_EQ(state_.sets[1].used, 0);
  viewer::MinitelTerminal terminal;
  viewer::ResetTerminal(terminal);
  viewer::Feed(terminal, scratch_.Read("PIC.VDT"));
  EXPECT_EQ(terminal.screen.cells[1][1].set, viewer::CharacterSet::kDrcsG0);
  std::string expected;
  for (int y = 0; y < 10; ++y) expected += "++++++++####++++\n";
  EXPECT_EQ(DrawnRow(terminal, 10, 10, 2), expected);
  EXPECT_TRUE(HoldsEveryPattern(terminal));
  EXPECT_TRUE(testing::ScreenShowsModel(terminal.screen, conversion_.model, {.glyphs = &conversion_.glyphs}));
}

// Typed text: five rows of 40 cells, each a shape of its own in black on
// white. Set 1 fills within the third row; the cells after it are drawn
// from set 0 on the white of their zone (black at the screen's left edge,
// where the white pixels are lit instead), exactly, until set 0 is full
// too: no cell of the first four rows turns to blocks or to a near shape.
// In every way of loading the characters, and in roll mode (the rows from
// 22 on scroll the screen).
class DrcsTypedText : public DrcsRoundTrip {};

const Layout kTypedTextLayouts[] = {
    {"MT 0", 0, 0, 0, 1, 5, 40, 1},        {"MT 1,0", 1, 0, 0, 1, 5, 40, 1},
    {"MT 1,-2", 1, -2, 0, 1, 5, 40, 1},    {"MT 2", 2, 0, 0, 1, 5, 40, 1},
    {"MT 3", 3, 0, 0, 1, 5, 40, 1},        {"roll mode, MT 0", 0, 0, 0, 22, 5, 40, 1},
};

TEST_P(DrcsTypedText, FillsBothSetsAndStaysCharacters) {
  const Layout& layout = GetParam();
  constexpr int kWidth = 320, kHeight = 50;
  std::vector<uint8_t> pixels(kWidth * kHeight, 255);
  uint32_t random = 12345;
  for (uint8_t& pixel : pixels) {
    random = random * 1103515245u + 12345u;  // wraps: a linear congruential sequence
    if ((random >> 16) % 100 < 35) pixel = 0;
  }
  Convert(layout, testing::GreyPixelsPcx(pixels, kWidth, kHeight));
  if (HasFatalFailure()) return;
  EXPECT_EQ(state_.sets[1].used, 94);
  EXPECT_EQ(state_.sets[0].used, 94);
  std::string wanted;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < kWidth; ++x) wanted += pixels[y * kWidth + x] == 255 ? '#' : '.';
    wanted += '\n';
  }
  // The first text row of the picture on the screen: row 1, or in roll mode
  // the row it has scrolled to (its five rows end at row 24).
  const int top = layout.first_row + layout.rows - 1 > 24 ? 24 - layout.rows + 1 : layout.first_row;
  for (const auto& [what, terminal] : PlayedBothWays(layout)) {
    int text_set_cells = 0;
    for (int row = top; row < top + 5; ++row) {
      for (int column = 0; column < 40; ++column) {
        text_set_cells += terminal.screen.cells[row][column].set == viewer::CharacterSet::kDrcsG0;
      }
    }
    EXPECT_GE(text_set_cells, 94) << what;
    EXPECT_EQ(DrawnRow(terminal, 10 * top, 40, 40), wanted) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DrcsTypedText, ::testing::ValuesIn(kTypedTextLayouts),
                         LayoutName);

INSTANTIATE_TEST_SUITE_P(EveryLayout, DrcsRoundTrip, ::testing::ValuesIn(kLayouts),
                         LayoutName);

}  // namespace
}  // namespace miralux
