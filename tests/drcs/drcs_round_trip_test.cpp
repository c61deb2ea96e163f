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
};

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

  Settings settings_;
  PcxReader reader_;
  Sampling sampling_;
  DrcsState state_;
  Conversion conversion_;
  MinitelLink link_;
  std::string live_;
};

TEST_P(DrcsRoundTrip, TheTerminalShowsTheModelAndHoldsTheDesignedPatterns) {
  const Layout& layout = GetParam();
  Convert(layout);
  if (HasFatalFailure()) return;

  std::string file = scratch_.Read("PIC.VDT");
  if (layout.method == 3) file = scratch_.Read("PIC.DRC") + file;
  for (const auto& [what, codes] : {std::pair<const char*, const std::string&>{"the file", file},
                                    std::pair<const char*, const std::string&>{"the live codes", live_}}) {
    viewer::MinitelTerminal terminal;
    viewer::ResetTerminal(terminal);
    viewer::Feed(terminal, codes);
    EXPECT_TRUE(HoldsEveryPattern(terminal)) << what;
    EXPECT_TRUE(testing::ScreenShowsModel(
                    terminal.screen, conversion_.model,
                    {.glyphs = &conversion_.glyphs}))
        << what;
  }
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

INSTANTIATE_TEST_SUITE_P(EveryLayout, DrcsRoundTrip, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             if (*c == '-') name += "minus";
                           }
                           return name;
                         });

}  // namespace
}  // namespace miralux
