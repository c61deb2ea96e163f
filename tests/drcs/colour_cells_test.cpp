// Cells in colour, worked by hand: the two colours and their mix chosen
// together with the colours in force, the colours fitted to a shape, the
// light owed to the cells around and the cell built from the sample rows.
#include "drcs/colour_cells.h"

#include <gtest/gtest.h>

#include <cmath>

namespace miralux {
namespace {

constexpr float kChange = kColourChangeWeight;

// Light as sRGB stores it.
float Srgb(float light) {
  return light <= 0.0031308f ? 12.92f * light : 1.055f * std::pow(light, 1 / 2.4f) - 0.055f;
}

constexpr LinearRgb kRedLight{1, 0, 0}, kGreenLight{0, 1, 0}, kBlueLight{0, 0, 1}, kYellowLight{1, 1, 0};

// Every pixel of the cell in one light, or `right` in columns 4 to 7.
ColourCell Halves(LinearRgb left, LinearRgb right) {
  std::array<LinearRgb, kCellPixels> pixels{};
  for (int i = 0; i < kCellPixels; ++i) pixels[static_cast<std::size_t>(i)] = i % 8 < 4 ? left : right;
  return MakeColourCell(pixels);
}

ColourCell Flat(LinearRgb light) { return Halves(light, light); }

Bitmap Rows(uint8_t even, uint8_t odd) {
  Bitmap shape;
  for (std::size_t r = 0; r < shape.size(); ++r) shape[r] = r % 2 == 0 ? even : odd;
  return shape;
}

const Bitmap kRightHalf = Rows(0x0F, 0x0F);
// The 4x4 ordered thresholds lit below one half: a checkerboard; below one
// quarter: every other pixel of every other row.
const Bitmap kHalfMix = Rows(0xAA, 0x55);
const Bitmap kQuarterMix = Rows(0xAA, 0x00);

TEST(ColourSplit, TheColoursAndTheirMixAreChosenWithTheColoursInForce) {
  struct Case {
    const char* what;
    ColourCell cell;
    GreyPair in_force;
    GreyPair colours;  // foreground (lit), background
    Bitmap lit;
    float cost;        // the changes, and what error is left
  };
  const Case cases[] = {
      // Red and green both new, either way round: the later (green) lit.
      {"two pure colours, halves", Halves(kRedLight, kGreenLight), {kWhite, kBlack}, {kGreen, kRed}, kRightHalf,
       2 * kChange},
      // Green in force as background: red lit on it changes one colour.
      {"one in force", Halves(kRedLight, kGreenLight), {kWhite, kGreen}, {kRed, kGreen}, Rows(0xF0, 0xF0), kChange},
      // Orange is half red, half yellow: their checkerboard, yellow lit on
      // the red in force (a mix of yellow and the black in force would
      // change as many colours and leave an error).
      {"a flat colour between two", Flat({1, 0.5f, 0}), {kWhite, kRed}, {kYellow, kRed}, kHalfMix, kChange},
      // Mid grey, white on the black in force: the same checkerboard, so
      // that one character serves both.
      {"the same mix of another pair", Flat({0.5f, 0.5f, 0.5f}), {kWhite, kBlack}, {kWhite, kBlack}, kHalfMix, 0},
      // A quarter of blue: 6 of the top quarters' 20 pixels lit and 4 of the
      // bottom ones' (0.3 and 0.2 shown for 0.25), each quarter's seen
      // light off by the difference of their sRGB values.
      {"a quarter of blue", Flat({0, 0, 0.25f}), {kBlue, kBlack}, {kBlue, kBlack}, kQuarterMix,
       2 * 20 * (std::pow(Srgb(0.3f) - Srgb(0.25f), 2.0f) + std::pow(Srgb(0.2f) - Srgb(0.25f), 2.0f))},
      // One colour: a space on it (a tie with the full block goes to the space).
      {"uniform", Flat(kRedLight), {kWhite, kBlack}, {kWhite, kRed}, Bitmap{}, kChange},
      {"uniform, as in force", Flat(kRedLight), {kRed, kBlack}, {kRed, kBlack}, Rows(0xFF, 0xFF), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GreySplit split = ChooseColourSplit(c.cell, c.in_force);
    EXPECT_EQ(split.greys.foreground, c.colours.foreground);
    EXPECT_EQ(split.greys.background, c.colours.background);
    EXPECT_EQ(split.lit, c.lit);
    EXPECT_EQ(split.lit_count, LitPixels(c.lit));
    EXPECT_NEAR(ColourDrawnCost(c.cell, split.lit, split.greys, c.in_force), c.cost, 1e-4);
  }
}

TEST(ColourSplit, AGradientLightsMorePixelsWhereThePictureIsLighter) {
  // Black to white across the cell: column x at (x + 0.5) / 8 of white. Each
  // pixel is lit where that passes its threshold of the 4x4 tile (orders
  // 0 8 2 10 / 12 4 14 6 / 3 11 1 9 / 15 7 13 5, each k at (k + 0.5) / 16):
  // by hand, 7 of the top left quarter's 20 pixels, 15 of the top right's,
  // 6 and 13 of the bottom ones.
  std::array<LinearRgb, kCellPixels> pixels{};
  for (int i = 0; i < kCellPixels; ++i) {
    const float light = (static_cast<float>(i % 8) + 0.5f) / 8;
    pixels[static_cast<std::size_t>(i)] = {light, light, light};
  }
  const GreySplit split = ChooseColourSplit(MakeColourCell(pixels), {kWhite, kBlack});
  EXPECT_EQ(split.greys.foreground, kWhite);
  EXPECT_EQ(split.greys.background, kBlack);
  std::array<int, 4> quarters{};
  for (int i = 0; i < kCellPixels; ++i) {
    if ((split.lit[static_cast<std::size_t>(i / 8)] >> (7 - i % 8) & 1) != 0) ++quarters[i / 40 * 2 + i % 8 / 4];
  }
  EXPECT_EQ(quarters, (std::array<int, 4>{7, 15, 6, 13}));
}

TEST(ColourSplit, AColourWorthLessThanItsChangeIsLeftOut) {
  // A faint blue right half on black: one change weighs more than the error
  // it takes away (40 pixels x the sRGB value of 0.02, 0.15, squared, and a
  // quarter of that again for the blocks).
  const ColourCell cell = Halves({0, 0, 0}, {0, 0, 0.02f});
  const GreySplit split = ChooseColourSplit(cell, {kWhite, kBlack});
  EXPECT_EQ(split.lit_count, 0);
  EXPECT_EQ(split.greys.background, kBlack);
}

TEST(ColourZoneSplit, TheZonesBackgroundStaysAndOneColourIsMixedWithIt) {
  const GreySplit split = ChooseColourZoneSplit(Halves(kBlueLight, kYellowLight), kBlue, kWhite);
  EXPECT_EQ(split.greys.foreground, kYellow);
  EXPECT_EQ(split.greys.background, kBlue);
  EXPECT_EQ(split.lit, kRightHalf);
  // Nothing but the zone's colour: no pixel is worth lighting.
  EXPECT_EQ(ChooseColourZoneSplit(Flat(kBlueLight), kBlue, kWhite).lit_count, 0);
}

TEST(FitColours, AShapeGetsTheColoursOfItsPixelsOrThoseInForce) {
  const ColourCell cell = Halves(kBlueLight, kYellowLight);
  // The right half lit: yellow on blue, two changes.
  ColourFit fit = FitColours(cell, kRightHalf, {kWhite, kBlack});
  EXPECT_EQ(fit.colours.foreground, kYellow);
  EXPECT_EQ(fit.colours.background, kBlue);
  EXPECT_FLOAT_EQ(fit.cost, 2 * kChange);
  // Its complement: the same drawing the other way round.
  fit = FitColours(cell, Rows(0xF0, 0xF0), {kWhite, kBlack});
  EXPECT_EQ(fit.colours.foreground, kBlue);
  EXPECT_EQ(fit.colours.background, kYellow);
  // The checkerboard: every quarter and every 2x2 block half lit, so the
  // cell shows the mean of the two colours throughout. Each channel wants 0
  // on one half and 1 on the other, and shows half its light (the least
  // error, with colours that differ in every channel; blue and yellow are
  // in force), in the quarters and, at the detail's weight, in the blocks.
  fit = FitColours(cell, kHalfMix, {kYellow, kBlue});
  const float half = Srgb(0.5f);
  EXPECT_NEAR(fit.cost, (1 + kColourDetailWeight) * 3 * 40 * (half * half + (1 - half) * (1 - half)), 1e-3);
  // Judged by the quarters alone, the blocks do not count.
  EXPECT_NEAR(FitColoursByQuarters(cell, kHalfMix, {kYellow, kBlue}).cost,
              3 * 40 * (half * half + (1 - half) * (1 - half)), 1e-3);
  // The space gives one colour for the whole cell, as background.
  fit = FitColours(Flat(kGreenLight), Bitmap{}, {kWhite, kBlack});
  EXPECT_EQ(fit.colours.foreground, kWhite);
  EXPECT_EQ(fit.colours.background, kGreen);
  EXPECT_FLOAT_EQ(fit.cost, kChange);
  // On a given zone only the foreground is fitted.
  fit = FitZoneColours(cell, kRightHalf, kBlack, kWhite);
  EXPECT_EQ(fit.colours.foreground, kYellow);
  EXPECT_EQ(fit.colours.background, kBlack);
  // The blue half shown black, in its quarters and its blocks, and the
  // change to yellow.
  EXPECT_FLOAT_EQ(fit.cost, (1 + kColourDetailWeight) * 40 + kChange);
}

TEST(FitColours, TheBlocksTellAnEdgeFromAPatternOfTheSameMix) {
  // White in columns 0 and 1, black elsewhere: an edge inside the left
  // quarters. The edge's own shape and a pattern lighting as many pixels of
  // each quarter cost the same by the quarters; the blocks see the edge.
  std::array<LinearRgb, kCellPixels> pixels{};
  for (int i = 0; i < kCellPixels; ++i) {
    pixels[static_cast<std::size_t>(i)] = i % 8 < 2 ? LinearRgb{1, 1, 1} : LinearRgb{};
  }
  const ColourCell cell = MakeColourCell(pixels);
  const Bitmap edge = Rows(0xC0, 0xC0);
  const Bitmap pattern = Rows(0xA0, 0x50);  // 2 of each left quarter row's 4 pixels too
  EXPECT_FLOAT_EQ(FitColoursByQuarters(cell, edge, {kWhite, kBlack}).cost,
                  FitColoursByQuarters(cell, pattern, {kWhite, kBlack}).cost);
  EXPECT_FLOAT_EQ(FitColours(cell, edge, {kWhite, kBlack}).cost, 0);
  EXPECT_GT(FitColours(cell, pattern, {kWhite, kBlack}).cost, 0);
}

TEST(ColourCarry, TheLightLeftIsOwedToTheCellsAround) {
  // Orange drawn all red leaves half the green owed.
  const LinearRgb residual = ColourResidual(Flat({1, 0.5f, 0}), Bitmap{}, {kWhite, kRed});
  EXPECT_FLOAT_EQ(residual.r, 0);
  EXPECT_FLOAT_EQ(residual.g, 0.5f);
  EXPECT_FLOAT_EQ(residual.b, 0);

  ColourCarry carry;
  StartCarry(carry, 3);
  CarryColourError(carry, 0, {0, 0.5f, 0}, 16);
  EXPECT_FLOAT_EQ(carry.row[1].g, 0.5f * 7 / 16);
  EXPECT_FLOAT_EQ(carry.next[0].g, 0.5f * 5 / 16);
  EXPECT_FLOAT_EQ(carry.next[1].g, 0.5f * 1 / 16);  // nothing below left of column 0
  NextCarryRow(carry);
  EXPECT_FLOAT_EQ(carry.row[0].g, 0.5f * 5 / 16);
  EXPECT_FLOAT_EQ(carry.next[0].g, 0);
}

TEST(BuildColourCell, SamplesRepeatedAsRdSaysWithTheLightOwed) {
  Settings settings;
  settings.RD.x = 4;  // 4 samples across a cell, 5 down: each stands for 2 x 2 pixels
  settings.RD.y = 5;
  std::vector<std::vector<LinearRgb>> rows(5, std::vector<LinearRgb>(8));
  rows[0][4] = {1, 0, 0};  // cell 1's first sample
  rows[4][7] = {0, 0, 1};  // its last
  ColourCarry carry;
  StartCarry(carry, 2);
  carry.row[1] = {0.75f, 0, 0.1f};
  const ColourCell cell = BuildColourCell(rows, settings, 1, carry);
  EXPECT_FLOAT_EQ(cell.pixels[0].r, 1.5f);  // 1.75 held at what may be owed
  EXPECT_FLOAT_EQ(cell.pixels[9].r, 1.5f);  // row 1, column 1: the same sample
  EXPECT_FLOAT_EQ(cell.pixels[2].r, 0.75f);
  EXPECT_FLOAT_EQ(cell.pixels[79].b, 1.1f);
  EXPECT_FLOAT_EQ(cell.pixels[70].b, 1.1f);  // row 8, column 6
  EXPECT_FLOAT_EQ(cell.pixels[69].b, 0.1f);
}

}  // namespace
}  // namespace miralux
