// Cells in greys, worked by hand: the two greys and the split chosen
// together with the colours in force, the greys fitted to a given shape,
// the error left, and its spreading to the neighbouring cells; the pixels
// of a cell from the sample rows.
#include "drcs/grey_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

// A cell whose left half (columns 0-3) is `left` and right half `right`.
CellGreys Halves(uint8_t left, uint8_t right) {
  CellGreys cell{};
  for (int i = 0; i < kCellPixels; ++i) cell[static_cast<std::size_t>(i)] = i % 8 < 4 ? left : right;
  return cell;
}

Bitmap Rows(uint8_t byte) {
  Bitmap b{};
  b.fill(byte);
  return b;
}

TEST(GreySplit, TwoGreysAndTheirSplitChosenTogether) {
  struct Case {
    const char* what;
    CellGreys cell;
    GreyPair in_force;
    int weight;
    GreyPair greys;  // foreground (lit), background
    uint8_t row;     // every row byte of the lit pixels; 0: uniform
  };
  const GreyPair white_on_black{7, 0};
  const Case cases[] = {
      // Exactly 60 % everywhere: one grey, magenta, as a background.
      {"uniform", Halves(153, 153), white_on_black, kGreyChangeWeight, {7, 3}, 0x00},
      // Black and white halves in the colours in force: white lit on black.
      {"halves in force", Halves(0, 255), white_on_black, kGreyChangeWeight, {7, 0}, 0x0F},
      // The same with black on white in force: black lit, no colour sent.
      {"halves swapped", Halves(0, 255), GreyPair{0, 7}, kGreyChangeWeight, {0, 7}, 0xF0},
      // 242 lies 13 from white (40 pixels: 1040 twice over) and 12.5 from
      // yellow (1000); yellow saves 40 but costs a colour: white stays.
      {"a change not worth it", Halves(0, 242), white_on_black, kGreyChangeWeight, {7, 0}, 0x0F},
      {"the same free of cost", Halves(0, 242), white_on_black, 0, {6, 0}, 0x0F},
      // Blue (102) and green (178.5) halves, neither in force: two changes
      // either way round; ties take the brighter grey as the lit one.
      {"two new greys", Halves(102, 179), white_on_black, kGreyChangeWeight, {4, 1}, 0x0F},
      // White everywhere: the full block in the white in force, on the black
      // in force, sends no colour (the space on white would send one).
      {"uniform in the foreground", Halves(255, 255), white_on_black, kGreyChangeWeight, {7, 0}, 0xFF},
  };
  for (const Case& c : cases) {
    const GreySplit split = ChooseGreySplit(c.cell, c.in_force, c.weight);
    EXPECT_EQ(split.greys.background, c.greys.background) << c.what;
    EXPECT_EQ(split.lit, Rows(c.row)) << c.what;
    EXPECT_EQ(split.lit_count, LitPixels(Rows(c.row))) << c.what;
    if (c.row != 0) {
      EXPECT_EQ(split.greys.foreground, c.greys.foreground) << c.what;
    }
  }
}

TEST(GreySplit, APixelTakesTheNearerGreyAndFewStrayPixelsStayInTheCellsGrey) {
  // Blue (102) with four pixels of 110: splitting them off would gain
  // nothing, every one of them being nearer blue than red (127.5).
  CellGreys cell = Halves(102, 102);
  for (const int i : {3, 17, 44, 79}) cell[static_cast<std::size_t>(i)] = 110;
  const GreySplit split = ChooseGreySplit(cell, GreyPair{7, 1});
  EXPECT_EQ(split.lit_count, 0);
  EXPECT_EQ(split.greys.background, 1);

  // One white pixel on black: cheaper drawn than left out (255 of error).
  cell = Halves(0, 0);
  cell[9] = 255;
  const GreySplit dot = ChooseGreySplit(cell, GreyPair{7, 0});
  EXPECT_EQ(dot.lit_count, 1);
  EXPECT_EQ(dot.lit[1], 0x40);
  EXPECT_EQ(dot.greys.foreground, 7);
  EXPECT_EQ(dot.greys.background, 0);
}

TEST(BlankSaving, ACellLeftBlackIsWorthItsSavingAndNoMore) {
  const GreyPair white_on_black{7, 0};
  // One white pixel on black: 510 twice over when left out, against the
  // saving of 1600 twice over: left black. A row of eight (4080) is drawn.
  CellGreys dot = Halves(0, 0);
  dot[9] = 255;
  GreySplit split = ChooseGreySplit(dot, white_on_black, kGreyChangeWeight, kBlankSaving);
  EXPECT_EQ(split.lit_count, 0);
  EXPECT_EQ(split.greys.background, 0);
  CellGreys bar = Halves(0, 0);
  for (int i = 8; i < 16; ++i) bar[static_cast<std::size_t>(i)] = 255;
  split = ChooseGreySplit(bar, white_on_black, kGreyChangeWeight, kBlankSaving);
  EXPECT_EQ(split.lit_count, 8);
  EXPECT_EQ(split.lit[1], 0xFF);

  // 55 everywhere: black is 8800 off twice over, 40 % grey (102) 7520 and a
  // colour (128): 7648. With the saving black costs 7200 and is kept.
  const CellGreys faint = Halves(55, 55);
  EXPECT_EQ(FitGreys(faint, Bitmap{}, white_on_black, kGreyChangeWeight, 0).background, 1);
  EXPECT_EQ(FitGreys(faint, Bitmap{}, white_on_black, kGreyChangeWeight, kBlankSaving).background, 0);
  EXPECT_EQ(DrawnCostTwice(faint, Bitmap{}, GreyPair{7, 0}, white_on_black, kGreyChangeWeight, kBlankSaving),
            8800 - 2 * kBlankSaving);
  EXPECT_EQ(DrawnCostTwice(faint, Bitmap{}, GreyPair{7, 1}, white_on_black, kGreyChangeWeight, kBlankSaving),
            7520 + 2 * kGreyChangeWeight);
  // A shape drawn on black is written: no saving.
  EXPECT_EQ(DrawnCostTwice(Halves(0, 255), Rows(0x0F), white_on_black, white_on_black, kGreyChangeWeight,
                           kBlankSaving),
            0);
}

// A text-side character: its unlit pixels show the zone's grey, and only
// the lit pixels' grey is chosen.
TEST(ZoneSplit, TheUnlitPixelsShowTheZoneAndTheLitOnesTheNearerGrey) {
  struct Case {
    const char* what;
    CellGreys cell;
    uint8_t zone;
    uint8_t foreground;  // of the lit pixels
    uint8_t row;         // every row byte of the lit pixels; 0: none lit
  };
  const Case cases[] = {
      {"black zone: the white half lit", Halves(0, 255), 0, 7, 0x0F},
      // White zone: black lit, at the cost of a colour (white is in force).
      {"white zone: the black half lit", Halves(0, 255), 7, 0, 0xF0},
      {"a grey of its own lit", Halves(102, 255), 7, 1, 0xF0},
      // Zone 60 % (306 twice over): the white half 204 from it, the black
      // half 306; black lit leaves 40 x 204, white lit 40 x 306.
      {"a zone the cell lacks", Halves(0, 255), 3, 0, 0xF0},
      {"the zone's grey alone", Halves(255, 255), 7, 0, 0x00},
  };
  for (const Case& c : cases) {
    const GreySplit split = ChooseZoneSplit(c.cell, c.zone, 7);
    EXPECT_EQ(split.greys.background, c.zone) << c.what;
    EXPECT_EQ(split.lit, Rows(c.row)) << c.what;
    EXPECT_EQ(split.lit_count, LitPixels(Rows(c.row))) << c.what;
    if (c.row != 0) {
      EXPECT_EQ(split.greys.foreground, c.foreground) << c.what;
    }
  }
}

TEST(FitGreys, TheGreysSuitTheShapeTheCharacterHas) {
  const CellGreys cell = Halves(102, 255);
  // The left half lit: blue lit, white unlit (the split's own shape the
  // other way round, as an inverse character draws it).
  EXPECT_EQ(FitGreys(cell, Rows(0xF0), GreyPair{7, 0}, 0).foreground, 1);
  EXPECT_EQ(FitGreys(cell, Rows(0xF0), GreyPair{7, 0}, 0).background, 7);
  // The right half lit, in the colours in force where they fit.
  const GreyPair right = FitGreys(cell, Rows(0x0F), GreyPair{7, 1});
  EXPECT_EQ(right.foreground, 7);
  EXPECT_EQ(right.background, 1);
  // No lit pixel: one grey for the whole cell, as its background; black
  // costs a colour but no error.
  const GreyPair uniform = FitGreys(Halves(0, 0), Bitmap{}, GreyPair{7, 3});
  EXPECT_EQ(uniform.background, 0);
  EXPECT_EQ(uniform.foreground, 7);
}

TEST(GreyError, TheResidualAndItsSpreadToTheNeighbours) {
  // 60 drawn as black: 60 too dark on each of 80 pixels.
  EXPECT_EQ(ResidualTwice(Halves(60, 60), Bitmap{}, GreyPair{7, 0}), 80 * 120);
  // The right half white drawn yellow (229.5): 25.5 too dark on 40 pixels;
  // the left half black exactly.
  EXPECT_EQ(ResidualTwice(Halves(0, 255), Rows(0x0F), GreyPair{6, 0}), 40 * 51);

  // A mean error of one grey a pixel (160 twice over 80 pixels), carried in
  // full (16 sixteenths): 256/256 of a grey, 7/16 right, 3, 5 and 1 below.
  GreyCarry carry;
  StartCarry(carry, 3);
  CarryGreyError(carry, 1, 160, 16);
  EXPECT_EQ(carry.row, (std::vector<int32_t>{0, 0, 112}));
  EXPECT_EQ(carry.next, (std::vector<int32_t>{48, 80, 16}));
  // At the edges the shares that would leave the window are dropped; at the
  // default propagation of 11 sixteenths, 176 of 256.
  StartCarry(carry, 3);
  CarryGreyError(carry, 2, 160, 11);
  EXPECT_EQ(carry.row, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(carry.next, (std::vector<int32_t>{0, 33, 55}));
  NextCarryRow(carry);
  EXPECT_EQ(carry.row, (std::vector<int32_t>{0, 33, 55}));
  EXPECT_EQ(carry.next, (std::vector<int32_t>{0, 0, 0}));
}

TEST(BuildGreyCell, SamplesRepeatedAsRdSaysWithTheCarriedErrorHeldInRange) {
  // Two cells across; samples numbered so that each pixel shows its source.
  Settings settings;
  Sampling sampling;
  sampling.target_width = 16;
  AllocateSampleRows(sampling, 11);
  for (int r = 0; r < 11; ++r) {
    for (int i = 0; i < 16; ++i) sampling.sample_rows[r][i] = static_cast<uint8_t>(r * 16 + i);
  }
  GreyCarry carry;
  StartCarry(carry, 2);
  // RD 8,10: every pixel its own sample; the second cell starts at sample 8.
  CellGreys cell = BuildGreyCell(sampling, settings, 1, carry);
  EXPECT_EQ(cell[0], 8);
  EXPECT_EQ(cell[7], 15);
  EXPECT_EQ(cell[79], 9 * 16 + 15);

  // RD 4,5: a sample is 2 x 2 pixels; cell 1 starts at sample 4.
  settings.RD = {4, 5};
  cell = BuildGreyCell(sampling, settings, 1, carry);
  EXPECT_EQ(cell[0], 4);
  EXPECT_EQ(cell[1], 4);
  EXPECT_EQ(cell[2], 5);
  EXPECT_EQ(cell[8], 4);   // row 1 repeats row 0
  EXPECT_EQ(cell[16], 20);  // row 2: sample row 2
  EXPECT_EQ(cell[79], 4 * 16 + 7);

  // The carried error (1/256 of a grey) is added, and held within 0..255.
  settings.RD = {8, 10};
  carry.row = {-10 * 256, 200 * 256};
  cell = BuildGreyCell(sampling, settings, 0, carry);
  EXPECT_EQ(cell[0], 0);    // 0 - 10
  EXPECT_EQ(cell[79], 141);  // 9 x 16 + 7 - 10
  cell = BuildGreyCell(sampling, settings, 1, carry);
  EXPECT_EQ(cell[0], 208);
  EXPECT_EQ(cell[79], 255);  // 159 + 200
}

}  // namespace
}  // namespace miralux
