#include "semigraphic/mosaic_cell.h"

#include <gtest/gtest.h>

#include <vector>

namespace miralux {
namespace {

TEST(LevelOf, EightLevelsWithTheTopEighthWhite) {
  EXPECT_EQ(LevelOf(0), 0);
  EXPECT_EQ(LevelOf(31), 0);   // 248 / 255
  EXPECT_EQ(LevelOf(32), 1);   // 256 / 255
  EXPECT_EQ(LevelOf(223), 6);  // 1784 / 255
  EXPECT_EQ(LevelOf(224), 7);
  EXPECT_EQ(LevelOf(255), 7);  // 8 is cut to 7
}

struct ReduceCase {
  const char* what;
  CellSamples in;
  CellSamples out;
};

TEST(ReduceToTwoLevels, KeepsAtMostTwoLevels) {
  const ReduceCase cases[] = {
      {"uniform level 3", {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}},
      {"two levels stay", {0, 255, 0, 255, 0, 255}, {0, 255, 0, 255, 0, 255}},
      // Levels 0,0,0,0,3,7: the two lighter samples take their mean 177.
      {"levels 0 0 0 0 3 7", {0, 0, 0, 0, 100, 255}, {0, 0, 0, 0, 177, 177}},
      // Equal counts: the higher level comes first, the others are averaged.
      {"ties favour the higher level", {0, 0, 255, 255, 100, 130}, {57, 57, 255, 255, 57, 57}},
      // Six levels 0..5: the middle pair becomes 85 (level 2), which then
      // leads with two samples; the other four average to 85 too.
      {"six levels", {0, 40, 70, 100, 130, 170}, {85, 85, 85, 85, 85, 85}},
  };
  for (const ReduceCase& c : cases) {
    CellSamples samples = c.in;
    ReduceToTwoLevels(samples);
    EXPECT_EQ(samples, c.out) << c.what;
  }
}

TEST(MosaicPattern, SetBitsShowTheLevelOfTheFirstSample) {
  MosaicBlocks blocks = MosaicPattern({100, 100, 100, 100, 100, 100});
  EXPECT_EQ(blocks.pattern, 0x3F);
  EXPECT_EQ(blocks.foreground, 3);
  EXPECT_EQ(blocks.background, 3);
  blocks = MosaicPattern({0, 0, 0, 0, 177, 177});
  EXPECT_EQ(blocks.pattern, 0x0F);
  EXPECT_EQ(blocks.foreground, 0);
  EXPECT_EQ(blocks.background, 5);
  blocks = MosaicPattern({255, 0, 0, 255, 255, 0});
  EXPECT_EQ(blocks.pattern, 0b011001);
  EXPECT_EQ(blocks.foreground, 7);
  EXPECT_EQ(blocks.background, 0);
}

TEST(CellLuminance, LimitsStretchAndContrastLiftsMidGreys) {
  // Two cells side by side: cell 1 reads columns 2 and 3 of each row.
  const std::vector<uint8_t> top = {0, 0, 127, 200};
  const std::vector<uint8_t> middle = {0, 0, 50, 60};
  const std::vector<uint8_t> bottom = {0, 0, 255, 10};
  const CharacterRowSamples rows{top.data(), middle.data(), bottom.data()};

  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, 0}), (CellSamples{127, 200, 50, 60, 255, 10}));
  // Black 50, white 60: (v - 50) * 255 / 10, clamped.
  EXPECT_EQ(CellLuminance(rows, 1, {50, 10, 0}), (CellSamples{255, 255, 0, 255, 255, 0}));
  // Contrast 50 at 127 adds 16384 * 255 * 50 / 1638400 = 127; at 200 it adds
  // (16384 - 5329) * 255 * 50 / 1638400 = 86; at 10: (16384 - 13689) * 255 * 50 / 1638400 = 20.
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, 50}).at(0), 254);
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, 50}).at(1), 255);
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, 50}).at(5), 30);
  // The largest contrasts still give the stated value (the product needs more than 32 bits).
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, 32767}).at(0), 255);
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, -32768}).at(0), 0);
  EXPECT_EQ(CellLuminance(rows, 1, {0, 255, -32768}).at(4), 255);  // 255 gets no lift
}

}  // namespace
}  // namespace miralux
