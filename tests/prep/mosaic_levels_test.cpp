// Cell by cell choice of two levels. Terminal greys: level 0 is 0, level 1
// is 102, level 2 127.5, level 3 153, level 7 255. A colour that differs
// from the cell to the left costs the weight each case gives; a row starts
// from white on black.
#include "miralux-prep/mosaic_levels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace miralux::prep {
namespace {

using ::testing::ElementsAreArray;

// One cell: six greys in block order (top left, top right, middle left ...).
TEST(MosaicLevelsTest, OneCellTakesTheNearestGreysItCanShow) {
  struct Case {
    const char* what;
    std::vector<double> greys;
    double weight;
    std::vector<uint8_t> levels;
  };
  const Case cases[] = {
      // 40 is level 1 to the converter (shown at 102): black is nearer.
      {"dark shadow", {40, 40, 40, 40, 40, 40}, 6, {0, 0, 0, 0, 0, 0}},
      // 102 x 6 costs 612 in black; blue costs one change, 6.
      {"terminal grey", {102, 102, 102, 102, 102, 102}, 6, {1, 1, 1, 1, 1, 1}},
      {"black and white", {0, 0, 0, 0, 255, 255}, 6, {0, 0, 0, 0, 7, 7}},
      // Black alone errs by 60; black and blue by |60 - 102| = 42 plus one
      // change: 48 with weight 6, 62 with weight 20.
      {"change worth it", {0, 0, 0, 0, 0, 60}, 6, {0, 0, 0, 0, 0, 1}},
      {"change not worth it", {0, 0, 0, 0, 0, 60}, 20, {0, 0, 0, 0, 0, 0}},
      // Three greys in a cell: the pair that errs least, 0 and 153 (43 and
      // a change), not 0 and 127.5 (25.5 x 3 + 17.5 and a change).
      {"three greys", {0, 0, 153, 153, 153, 110}, 6, {0, 0, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(ChooseMosaicLevels(c.greys, 2, 3, c.weight), ElementsAreArray(c.levels));
  }
}

TEST(MosaicLevelsTest, ACellKeepsTheColoursOfTheCellToItsLeft) {
  // Two cells in a row (4 samples across, 3 down): the first all 102
  // (blue), the second all 115. Blue errs 6 x 13 = 78, red 6 x 12.5 = 75
  // plus a change: with weight 6 the second cell stays blue, with weight 0
  // it turns red.
  std::vector<double> greys(12, 102);
  for (int y = 0; y < 3; ++y) greys[y * 4 + 2] = greys[y * 4 + 3] = 115;
  const std::vector<uint8_t> kept = ChooseMosaicLevels(greys, 4, 3, 6);
  const std::vector<uint8_t> changed = ChooseMosaicLevels(greys, 4, 3, 0);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(kept[y * 4 + 3], 1);
    EXPECT_EQ(changed[y * 4 + 3], 2);
    EXPECT_EQ(changed[y * 4 + 0], 1);
  }
}

// The page all but as close as the format allows, with the fewest changes
// that keep it so: the largest weight whose error stays within 1.5 % of the
// best pair of every cell.
TEST(MosaicLevelsTest, NearTheBestWithTheFewestChanges) {
  // Cells of 102 (blue), one of 115: blue errs 78 there, red 75 (the best).
  // Any weight above 3 keeps blue, 4 % above the best: too far; weight 2
  // makes the change.
  std::vector<double> greys(24, 102);  // 8 x 3 samples: four cells
  for (int y = 0; y < 3; ++y) greys[y * 8 + 2] = greys[y * 8 + 3] = 115;
  const std::vector<uint8_t> levels = ChooseMosaicLevelsNearBest(greys, 8, 3);
  EXPECT_EQ(levels[3], 2);
  EXPECT_EQ(levels[0], 1);
  EXPECT_DOUBLE_EQ(LevelError(greys, levels), 75);

  // 102 and 104 side by side: blue errs 12 against a best of 12, whatever
  // the weight; the largest one changes nothing, the cells stay blue.
  std::vector<double> near(24, 102);
  for (int y = 0; y < 3; ++y) near[y * 8 + 6] = near[y * 8 + 7] = 104;
  EXPECT_THAT(ChooseMosaicLevelsNearBest(near, 8, 3), ElementsAreArray(std::vector<uint8_t>(24, 1)));

  // A picture the terminal shows exactly stays exact, though no two levels
  // of the cell were held before it.
  std::vector<double> exact = {153, 153, 102, 102, 153, 102};
  EXPECT_THAT(ChooseMosaicLevelsNearBest(exact, 2, 3), ElementsAreArray({3, 3, 1, 1, 3, 1}));
}

}  // namespace
}  // namespace miralux::prep
