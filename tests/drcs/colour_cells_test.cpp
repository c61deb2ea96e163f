// Cells in colour, worked by hand: the two colours and the split chosen
// together with the colours in force, and the colours fitted to a shape.
#include "drcs/colour_cells.h"

#include <gtest/gtest.h>

namespace miralux {
namespace {

constexpr LinearRgb kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kYellow{1, 1, 0};
// Colour indices, by grey level.
constexpr uint8_t kBlueIndex = 1, kRedIndex = 2, kGreenIndex = 4, kYellowIndex = 6, kWhiteIndex = 7;

// A cell whose pixels lit in `shape` are `lit` and the others `unlit`.
CellColours Drawn(const Bitmap& shape, LinearRgb lit, LinearRgb unlit) {
  CellColours cell{};
  for (int i = 0; i < kCellPixels; ++i) {
    cell[static_cast<std::size_t>(i)] = (shape[static_cast<std::size_t>(i / 8)] >> (7 - i % 8) & 1) ? lit : unlit;
  }
  return cell;
}

// A diagonal stroke with a dot: no half, no row pattern.
constexpr Bitmap kShape = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x18};

TEST(ColourSplit, TwoPureColoursInAShape) {
  // kShape's 10 pixels red on 70 green; a change weighs 32 unless said.
  struct Case {
    const char* what;
    GreyPair in_force;
    float weight;
    GreyPair colours;  // foreground (lit), background
    bool inverse;      // the shape drawn is the complement of kShape
    float cost;
  };
  const Case cases[] = {
      // Changes free: the two colours exactly; either way round changes
      // two, and the later colour (green) is lit.
      {"changes free", {kWhiteIndex, 0}, 0, {kGreenIndex, kRedIndex}, true, 0},
      // Red and green both new would cost 64: green lit on the black in
      // force, the red pixels left black (10 x 1), costs 42.
      {"both new", {kWhiteIndex, 0}, kColourChangePixelWeight, {kGreenIndex, 0}, true, 42},
      // Red in force as foreground: red lit keeps it, green only changes.
      {"red in force", {kRedIndex, 0}, kColourChangePixelWeight, {kRedIndex, kGreenIndex}, false, 32},
      // Both in force the other way round: the inverse shape, no change.
      {"inverse in force", {kGreenIndex, kRedIndex}, kColourChangePixelWeight, {kGreenIndex, kRedIndex}, true, 0},
  };
  const CellColours cell = Drawn(kShape, kRed, kGreen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GreySplit split = ChooseColourSplit(cell, c.in_force, c.weight);
    EXPECT_EQ(split.greys.foreground, c.colours.foreground);
    EXPECT_EQ(split.greys.background, c.colours.background);
    Bitmap expected = kShape;
    if (c.inverse) {
      for (auto& row : expected) row = static_cast<uint8_t>(~row);
    }
    EXPECT_EQ(split.lit, expected);
    EXPECT_EQ(split.lit_count, LitPixels(expected));
    EXPECT_FLOAT_EQ(ColourDrawnCost(cell, split.lit, split.greys, c.in_force, c.weight), c.cost);
  }
}

TEST(ColourSplit, UniformColourIsOneColour) {
  CellColours blue{};
  blue.fill(kBlue);
  // Blue as the foreground in force: the full block, no change.
  GreySplit split = ChooseColourSplit(blue, {kBlueIndex, 0});
  EXPECT_EQ(split.lit_count, kCellPixels);
  EXPECT_EQ(split.greys.foreground, kBlueIndex);
  EXPECT_EQ(split.greys.background, 0);
  // Nothing in force: a space on blue (a tie with the full block).
  split = ChooseColourSplit(blue, {kWhiteIndex, 0});
  EXPECT_EQ(split.lit_count, 0);
  EXPECT_EQ(split.greys.foreground, kWhiteIndex);
  EXPECT_EQ(split.greys.background, kBlueIndex);
}

TEST(ColourSplit, AColourChangeWeighsAgainstTheError) {
  // Two yellow pixels on black.
  Bitmap two{};
  two[4] = 0x18;
  const CellColours cell = Drawn(two, kYellow, LinearRgb{});
  // White in force: drawn white they leave 2 x 1 at no change, less than
  // black (2 x 2) or yellow (a change).
  GreySplit split = ChooseColourSplit(cell, {kWhiteIndex, 0});
  EXPECT_EQ(split.lit, two);
  EXPECT_EQ(split.greys.foreground, kWhiteIndex);
  // Blue in force (2 x 3): left black, a space, the 4 less than a change.
  ASSERT_GT(kColourChangePixelWeight, 4.0f);
  split = ChooseColourSplit(cell, {kBlueIndex, 0});
  EXPECT_EQ(split.lit_count, 0);
  EXPECT_EQ(split.greys.background, 0);
  // With no weight for a change the two pixels are drawn yellow.
  split = ChooseColourSplit(cell, {kBlueIndex, 0}, 0);
  EXPECT_EQ(split.lit, two);
  EXPECT_EQ(split.greys.foreground, kYellowIndex);
}

TEST(ColourFit, ColoursForAGivenShape) {
  const CellColours cell = Drawn(kShape, kRed, kGreen);
  // Free changes: the shape's own colours.
  GreyPair fit = FitColours(cell, kShape, {kWhiteIndex, 0}, 0);
  EXPECT_EQ(fit.foreground, kRedIndex);
  EXPECT_EQ(fit.background, kGreenIndex);
  // White in force leaves the red pixels 10 x 2, less than red's change:
  // kept; black under the 70 green ones leaves 70: changed to green.
  fit = FitColours(cell, kShape, {kWhiteIndex, 0});
  EXPECT_EQ(fit.foreground, kWhiteIndex);
  EXPECT_EQ(fit.background, kGreenIndex);
  // The full block takes one colour as foreground, the background kept.
  Bitmap full{};
  full.fill(0xFF);
  CellColours green{};
  green.fill(kGreen);
  fit = FitColours(green, full, {kWhiteIndex, kBlueIndex});
  EXPECT_EQ(fit.foreground, kGreenIndex);
  EXPECT_EQ(fit.background, kBlueIndex);
}

}  // namespace
}  // namespace miralux
