// Windows, sample grids and placements, worked by hand: one terminal pixel
// is 25/24 as wide as high, so the default window of 40 x 24 cells (320 x
// 240 pixels) is 333.33 x 240 in pixel heights.
#include "miralux-prep/prep_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace miralux::prep {
namespace {

using ::testing::ElementsAre;

TEST(PrepTargetTest, WindowIsClampedAsTheConverterDoes) {
  struct Case {
    PrepWindow given, used;
  };
  const Case cases[] = {
      {{0, 1, 40, 24}, {0, 1, 40, 24}},
      {{45, 30, 0, 0}, {0, 0, 1, 1}},    // column and row out of the screen, empty sizes
      {{30, 1, 20, 24}, {30, 1, 10, 24}},  // cut at column 40
      {{39, 2, 5, 30}, {39, 2, 1, 30}},    // rows past 24 stay: the page rolls
  };
  for (const Case& c : cases) {
    const PrepWindow w = ClampWindow(c.given);
    EXPECT_EQ(w.column, c.used.column);
    EXPECT_EQ(w.row, c.used.row);
    EXPECT_EQ(w.width, c.used.width);
    EXPECT_EQ(w.height, c.used.height);
  }
}

TEST(PrepTargetTest, SemigraphicBlocksAreFourPixelsWideAndThreeFourThreeHigh) {
  const SampleGrid grid = GridFor(PrepMode::Semigraphic, {0, 1, 2, 2});
  EXPECT_EQ(grid.pixel_width, 16);
  EXPECT_EQ(grid.pixel_height, 20);
  EXPECT_THAT(grid.column_edges, ElementsAre(0, 4, 8, 12, 16));
  EXPECT_THAT(grid.row_edges, ElementsAre(0, 3, 7, 10, 13, 17, 20));
  const SampleGrid page = GridFor(PrepMode::Semigraphic, {});
  EXPECT_EQ(page.Columns(), 80);
  EXPECT_EQ(page.Rows(), 72);
}

TEST(PrepTargetTest, DrcsSamplesAreThePixels) {
  const SampleGrid grid = GridFor(PrepMode::Drcs, {0, 1, 1, 1});
  EXPECT_THAT(grid.column_edges, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
  EXPECT_EQ(grid.Rows(), 10);
  EXPECT_EQ(GridFor(PrepMode::Drcs, {}).Columns(), 320);
}

TEST(PrepTargetTest, PlacementsOfAWidePicture) {
  // 200 x 100 on 320 x 240: fitting takes 333.33 / 200 = 1.667 pixel heights
  // a source pixel, so 166.67 rows, centred from 36.67; filling takes
  // 240 / 100 = 2.4, so 333.33 / 2.4 = 138.89 source columns from 30.56.
  const Placement fit = PlacePicture(FitMode::Fit, 200, 100, 320, 240);
  EXPECT_DOUBLE_EQ(fit.target_x0, 0);
  EXPECT_NEAR(fit.target_x1, 320, 1e-9);
  EXPECT_NEAR(fit.target_y0, 36.6667, 1e-4);
  EXPECT_NEAR(fit.target_y1, 203.3333, 1e-4);
  EXPECT_DOUBLE_EQ(fit.source_x1, 200);
  EXPECT_DOUBLE_EQ(fit.source_y1, 100);

  const Placement fill = PlacePicture(FitMode::Fill, 200, 100, 320, 240);
  EXPECT_NEAR(fill.source_x0, 30.5556, 1e-4);
  EXPECT_NEAR(fill.source_x1, 169.4444, 1e-4);
  EXPECT_DOUBLE_EQ(fill.source_y0, 0);
  EXPECT_DOUBLE_EQ(fill.source_y1, 100);
  EXPECT_DOUBLE_EQ(fill.target_x1, 320);
  EXPECT_DOUBLE_EQ(fill.target_y1, 240);

  const Placement stretch = PlacePicture(FitMode::Stretch, 200, 100, 320, 240);
  EXPECT_DOUBLE_EQ(stretch.source_x0, 0);
  EXPECT_DOUBLE_EQ(stretch.source_x1, 200);
  EXPECT_DOUBLE_EQ(stretch.target_y0, 0);
  EXPECT_DOUBLE_EQ(stretch.target_y1, 240);
}

TEST(PrepTargetTest, ATallPictureIsFittedBetweenSideBars) {
  // 100 x 200 on 320 x 240: 240 / 200 = 1.2 pixel heights a source pixel,
  // 120 pixel heights wide, that is 115.2 terminal pixels, from 102.4.
  const Placement fit = PlacePicture(FitMode::Fit, 100, 200, 320, 240);
  EXPECT_NEAR(fit.target_x0, 102.4, 1e-9);
  EXPECT_NEAR(fit.target_x1, 217.6, 1e-9);
  EXPECT_DOUBLE_EQ(fit.target_y0, 0);
  EXPECT_DOUBLE_EQ(fit.target_y1, 240);
}

// Bars of less than 5 % of the window are not worth their codes: the
// picture fills the window, as stretched.
TEST(PrepTargetTest, APictureOfNearlyTheWindowsShapeFillsIt) {
  struct Case {
    int width, height;
    bool whole;
  };
  const Case cases[] = {
      {320, 240, true},   // 4:3: 307.2 of 320 pixels wide (96 %)
      {640, 480, true},
      {1000, 720, true},  // the window's own shape
      {350, 240, true},   // 1.458: 228.6 of 240 rows (95.2 %)
      {300, 240, false},  // 288 of 320 (90 %)
      {360, 240, false},  // 222.2 of 240 rows (92.6 %)
  };
  for (const Case& c : cases) {
    const Placement fit = PlacePicture(FitMode::Fit, c.width, c.height, 320, 240);
    const bool whole = fit.target_x0 == 0 && fit.target_x1 == 320 && fit.target_y0 == 0 && fit.target_y1 == 240;
    EXPECT_EQ(whole, c.whole) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace miralux::prep
