// Colour pages (/CO+) made as a user makes them: from a true-colour PCX, and
// from any picture through the companion's colour picture, played on the
// viewer's Minitel and drawn as a colour screen shows them; and the pages of
// the sample picture made without /CO+, byte for byte those the program
// made before colour pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "external/independent_tools.h"
#include "support/program_text.h"
#include "support/run_program.h"
#include "viewer/page_playing.h"
#include "viewer/screen_image.h"

namespace miralux {
namespace {

using testing::InDir;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 80 x 72 pixels, the left half red and the right half blue: one pixel a
// block of the whole window.
constexpr int kWidth = 80, kHeight = 72;

std::string RedAndBluePcx() {
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = kWidth - 1;
  pcx[10] = kHeight - 1;
  pcx[65] = 3;
  pcx[66] = kWidth;
  const auto run = [&](int count, int value) {
    pcx.push_back(static_cast<char>(0xC0 + count));
    pcx.push_back(static_cast<char>(value));
  };
  for (int y = 0; y < kHeight; ++y) {
    run(40, 255), run(40, 0);   // red
    run(40, 0), run(40, 0);     // green
    run(40, 0), run(40, 255);   // blue
  }
  return pcx;
}

std::string RedAndBluePpm() {
  std::string ppm = "P6\n160 120\n255\n";  // 4:3, drawn over the whole window
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) ppm += x < 80 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  }
  return ppm;
}

// The points of the window's cells, as a colour screen shows them, that are
// not red in the left 20 columns and blue in the right 20.
int PointsNotRedAndBlue(const std::string& page) {
  const viewer::ScreenImage image = viewer::DrawScreen(viewer::PlayPage(page)->screen);
  int wrong = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 0; column < 40; ++column) {
      for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 1}, {6, 5}, {2, 8}}) {
        const viewer::Rgb shown = viewer::PixelRgb(image, 8 * column + dx, 10 * row + dy, true);
        const viewer::Rgb want = column < 20 ? viewer::Rgb{255, 0, 0} : viewer::Rgb{0, 0, 255};
        if (shown != want) ++wrong;
      }
    }
  }
  return wrong;
}

// Every cell of the window red on the left, blue on the right.
void ExpectRedAndBlue(const std::string& page) {
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(PointsNotRedAndBlue(page), 0);
}

TEST(ColourPage, ATrueColourPictureGivesItsColours) {
  ScratchDir dir;
  dir.Write("RB.PCX", RedAndBluePcx());
  const auto result = RunMiralux({"RB.PCX", "/CO+"}, InDir(dir));
  EXPECT_EQ(testing::Line(result.out, 1), "Image 'RB.PCX' 80x72x16777216 => 80x72 => 80x72 (Semi-Graph.)");
  ExpectRedAndBlue(dir.Read("RB.VDT"));
}

TEST(ColourPage, DrcsCellsInColourGiveThePicturesColours) {
  ScratchDir dir;
  dir.Write("RB.PCX", RedAndBluePcx());
  const auto result = RunMiralux({"RB.PCX", "/D+", "/DG+", "/CO+"}, InDir(dir));
  EXPECT_EQ(testing::Line(result.out, 1), "Image 'RB.PCX' 80x72x16777216 => 80x72 => 320x240 (DRCS)");
  ExpectRedAndBlue(dir.Read("RB.VDT"));
}

TEST(ColourPage, AnyPictureIsPreparedInColourByTheCompanion) {
  ScratchDir dir;
  dir.Write("rb.ppm", RedAndBluePpm());
  RunOptions options = InDir(dir);
  options.expect_err = testing::kAnyText;
  ASSERT_EQ(RunMiralux({"rb.ppm", "/CO+"}, options).status, 0);
  ExpectRedAndBlue(dir.Read("RB.VDT"));
  // A JPEG photograph too, which the companion reads apart from the other formats.
  if (!testing::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  int status = -1;
  testing::ShellOutput("convert " + dir.File("rb.ppm") + " -quality 100 -sampling-factor 1x1 " + dir.File("rb.jpg"),
                       &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(RunMiralux({"rb.jpg", "/CO+", "RBJ"}, options).status, 0);
  // The JPEG's colours are a shade off the pure ones: the error carried
  // from block to block puts a black block here and there, no more.
  const std::string page = dir.Read("RBJ.VDT");
  ASSERT_FALSE(page.empty());
  EXPECT_LT(PointsNotRedAndBlue(page), 40 * 24 * 3 / 50);
}

TEST(ColourPage, PagesWithoutColourKeepTheirBytes) {
  const fs::path data = MIRALUX_TEST_DATA;
  struct Case {
    std::vector<std::string> args;
    const char* page;
  };
  for (const Case& c : std::vector<Case>{{{"coffee.pcx"}, "COFFEE.VDT"},
                                         {{"coffee.pcx", "/CO-"}, "COFFEE.VDT"},
                                         {{"coffee.pcx", "COFFEE-D", "/D+"}, "COFFEE-D.VDT"},
                                         {{"coffee.pcx", "COFFEE-G", "/DG+"}, "COFFEE-G.VDT"}}) {
    SCOPED_TRACE(c.page);
    ScratchDir dir;
    fs::copy_file(std::string(MIRALUX_SAMPLES) + "/coffee.pcx", dir.File("coffee.pcx"));
    ASSERT_EQ(RunMiralux(c.args, InDir(dir)).status, 0);
    EXPECT_TRUE(dir.Read(c.page) == ReadFile(data / c.page)) << "the page's bytes changed";
  }
}

}  // namespace
}  // namespace miralux
