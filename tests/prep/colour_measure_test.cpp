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

}  // namespace
}  // namespace miralux::measure
