// The colour choice of mosaic cells on small pictures whose best page is
// known by hand.
#include <gtest/gtest.h>

#include <functional>

#include "semigraphic/colour_choice.h"

namespace miralux {
namespace {

using Rows = std::array<std::vector<LinearRgb>, 3>;

// A picture of `cells` cells across and `rows` character rows, each block's
// colour given by its block column and block row.
struct Picture {
  int cells = 0;
  int rows = 0;
  std::function<LinearRgb(int, int)> at;
};

// Every character row's choice, top to bottom.
std::vector<std::vector<MosaicBlocks>> Choose(const Picture& picture) {
  ColourChoiceState state;
  BeginColourChoice(picture.cells, state);
  std::vector<std::vector<MosaicBlocks>> page;
  for (int r = 0; r < picture.rows; ++r) {
    Rows rows;
    for (int b = 0; b < 3; ++b) {
      for (int x = 0; x < 2 * picture.cells; ++x) rows[static_cast<std::size_t>(b)].push_back(picture.at(x, 3 * r + b));
    }
    page.push_back(ChooseColourRow(rows, picture.cells, state));
  }
  return page;
}

// The colour block i of a cell shows.
ColourIndex BlockColour(const MosaicBlocks& cell, int i) {
  return (cell.pattern >> i & 1) != 0 ? cell.foreground : cell.background;
}

TEST(ColourChoice, ColourIndicesShowTheTerminalsCodeBits) {
  // Numbered by grey level; a colour screen shows code bit 0 red, bit 1
  // green, bit 2 blue (blue is code 4, red code 1, green code 2).
  const std::array<std::array<float, 3>, 8> shown = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1},
                                                      {0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}};
  for (ColourIndex c = 0; c < 8; ++c) {
    const LinearRgb rgb = ShownColour(c);
    EXPECT_EQ((std::array<float, 3>{rgb.r, rgb.g, rgb.b}), shown[c]) << int{c};
  }
}

TEST(ColourChoice, ACellOfTwoPureColoursIsDrawnInThem) {
  // Left blocks red, right blocks green: the cell's blocks exactly.
  const auto page = Choose({1, 1, [](int x, int) { return x == 0 ? LinearRgb{1, 0, 0} : LinearRgb{0, 1, 0}; }});
  const MosaicBlocks& cell = page[0][0];
  EXPECT_EQ(cell.foreground, kRed);
  EXPECT_EQ(cell.background, kGreen);
  EXPECT_EQ(cell.pattern, 0b010101);  // blocks 0, 2 and 4: the left column
  // A uniform cell of a pure colour is its full block.
  const auto flat = Choose({2, 1, [](int, int) { return LinearRgb{0, 1, 1}; }});
  for (const MosaicBlocks& c : flat[0]) {
    EXPECT_EQ(c.pattern, 0x3F);
    EXPECT_EQ(c.foreground, kCyan);
    EXPECT_EQ(c.background, kCyan);
  }
}

// The light of the blocks shown over part of a page, against the picture's,
// on each channel (block heights 3, 4 and 3).
struct Light {
  double shown[3] = {0, 0, 0};
  double wanted[3] = {0, 0, 0};
};
Light LightOver(const Picture& picture, const std::vector<std::vector<MosaicBlocks>>& page, int first_cell,
                int last_cell) {
  constexpr int kHeight[3] = {3, 4, 3};
  Light light;
  for (int r = 0; r < picture.rows; ++r) {
    for (int k = first_cell; k <= last_cell; ++k) {
      for (int i = 0; i < 6; ++i) {
        const int x = 2 * k + i % 2, y = 3 * r + i / 2;
        const LinearRgb shown = ShownColour(BlockColour(page[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)], i));
        const LinearRgb wanted = picture.at(x, y);
        const int h = kHeight[i / 2];
        light.shown[0] += h * shown.r;
        light.shown[1] += h * shown.g;
        light.shown[2] += h * shown.b;
        light.wanted[0] += h * wanted.r;
        light.wanted[1] += h * wanted.g;
        light.wanted[2] += h * wanted.b;
      }
    }
  }
  return light;
}

TEST(ColourChoice, AFlatColourBetweenTwoCodesIsMadeOfBlocksOfBoth) {
  // Half of red's light: red and black blocks, half of the area red.
  const Picture picture{12, 6, [](int, int) { return LinearRgb{0.5f, 0, 0}; }};
  const auto page = Choose(picture);
  bool red = false, black = false;
  for (const auto& row : page) {
    for (const MosaicBlocks& cell : row) {
      for (int i = 0; i < 6; ++i) {
        const ColourIndex c = BlockColour(cell, i);
        ASSERT_TRUE(c == kRed || c == kBlack) << int{c};
        red = red || c == kRed;
        black = black || c == kBlack;
      }
    }
  }
  EXPECT_TRUE(red && black);
  const Light light = LightOver(picture, page, 0, picture.cells - 1);
  EXPECT_NEAR(light.shown[0] / light.wanted[0], 1.0, 0.1);
}

TEST(ColourChoice, AGreyGradientKeepsItsLightFromEndToEnd) {
  // Linear grey from black at the left to white at the right; every group
  // of 8 cells shows about the light of the picture under it, and the
  // groups grow lighter.
  constexpr int kCells = 40;
  const Picture picture{kCells, 8, [](int x, int) {
                          const float v = (static_cast<float>(x) + 0.5f) / (2 * kCells);
                          return LinearRgb{v, v, v};
                        }};
  const auto page = Choose(picture);
  double previous = -1;
  for (int group = 0; group < kCells / 8; ++group) {
    const Light light = LightOver(picture, page, 8 * group, 8 * group + 7);
    const double area = 8 * 8 * 20.0;  // cells x rows x (3 + 4 + 3) x 2 columns
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(light.shown[c] / area, light.wanted[c] / area, 0.08) << "group " << group << " channel " << c;
    }
    const double shown = light.shown[0] + light.shown[1] + light.shown[2];
    EXPECT_GT(shown, previous) << "group " << group;
    previous = shown;
  }
}

}  // namespace
}  // namespace miralux
