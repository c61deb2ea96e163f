// The seen error of the measuring program on pictures whose figure is known
// by hand, and its reference page.
#include <gtest/gtest.h>

#include "prep-measure/colour_measure.h"

namespace miralux::measure {
namespace {

constexpr int kWidth = 320, kHeight = 240;

LinearPicture Flat(float r, float g, float b) {
  return {kWidth, kHeight, std::vector<std::array<float, 3>>(kWidth * kHeight, {r, g, b})};
}

TEST(ColourMeasure, TheSeenErrorIsTheOkLabDistanceTimes100) {
  EXPECT_NEAR(SeenError(Flat(0.3f, 0.5f, 0.2f), Flat(0.3f, 0.5f, 0.2f)), 0.0, 1e-9);
  // Black against white: OKLab lightness 0 against 1, whatever the blur.
  EXPECT_NEAR(SeenError(Flat(0, 0, 0), Flat(1, 1, 1)), 100.0, 0.01);
  // Columns of black and white one pixel wide, blurred, are their mean
  // light (0.5 on every channel) but at the edges of the kernel's reach:
  // against a flat 0.5 the error is small, against black large.
  LinearPicture stripes = Flat(0, 0, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 1; x < kWidth; x += 2) stripes.pixels[static_cast<std::size_t>(y * kWidth + x)] = {1, 1, 1};
  }
  EXPECT_LT(SeenError(stripes, Flat(0.5f, 0.5f, 0.5f)), 1.0);
  EXPECT_GT(SeenError(stripes, Flat(0, 0, 0)), 70.0);
}

TEST(ColourMeasure, TheReferencePageOfPureColoursIsThePicture) {
  // Left half red, right half blue: every block one of the eight colours,
  // every cell one colour; the reference page draws it exactly.
  LinearPicture picture = Flat(0, 0, 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) picture.pixels[static_cast<std::size_t>(y * kWidth + x)] = {1, 0, 0};
  }
  const LinearPicture page = ReferencePage(picture);
  EXPECT_EQ(page.pixels, picture.pixels);
  // A flat half red: dithered to red and black at about half the light.
  const LinearPicture half = ReferencePage(Flat(0.5f, 0, 0));
  double red = 0;
  for (const auto& p : half.pixels) red += p[0];
  EXPECT_NEAR(red / double(half.pixels.size()), 0.5, 0.02);
}

// A page of one DRCS character of the mosaic side's set (G'1), its left
// half lit, red on blue, in the window's first cell (row 1): the measure
// draws it in its colours, and the rest of the window black.
TEST(ColourMeasure, ADrcsPageIsDrawnInItsColours) {
  std::string pattern;  // 80 bits, row by row, in groups of 6 from 0x40
  for (int bit = 0; bit < 84; bit += 6) {
    int group = 0;
    for (int b = bit; b < bit + 6; ++b) group = group << 1 | (b < 80 && b % 8 < 4);
    pattern += static_cast<char>(0x40 | group);
  }
  const std::string page = std::string("\x0C\x1F\x23\x20\x20\x20\x43\x49\x1F\x23\x21\x30") + pattern +
                           "\x1F\x5A\x5A" "\x1F\x41\x41\x0E\x1B\x29\x20\x43\x1B\x41\x1B\x54!";
  const LinearPicture drawn = PagePicture(page);
  ASSERT_EQ(drawn.width, kWidth);
  ASSERT_EQ(drawn.height, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::array<float, 3> want = x >= 8 || y >= 10 ? std::array<float, 3>{0, 0, 0}
                                        : x < 4           ? std::array<float, 3>{1, 0, 0}
                                                          : std::array<float, 3>{0, 0, 1};
      ASSERT_EQ(drawn.pixels[static_cast<std::size_t>(y * kWidth + x)], want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace miralux::measure
