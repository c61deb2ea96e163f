// Area averages onto the sample grid, in linear light.
#include "miralux-prep/grey_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace miralux::prep {
namespace {

GreyPicture Picture(int width, int height, std::vector<float> linear) {
  GreyPicture picture;
  picture.width = width;
  picture.height = height;
  picture.linear = std::move(linear);
  return picture;
}

TEST(GreyPictureTest, AConstantPictureAveragesToItself) {
  const GreyPicture flat = Picture(7, 5, std::vector<float>(35, 0.25f));
  for (const PrepMode mode : {PrepMode::Semigraphic, PrepMode::Drcs}) {
    const SampleGrid grid = GridFor(mode, {0, 1, 3, 2});
    const std::vector<double> samples = AverageOntoGrid(
        flat, PlacePicture(FitMode::Stretch, 7, 5, grid.pixel_width, grid.pixel_height), grid, 1.0);
    ASSERT_EQ(samples.size(), std::size_t(grid.Columns()) * grid.Rows());
    for (double s : samples) EXPECT_NEAR(s, 0.25, 1e-6);
  }
}

TEST(GreyPictureTest, PixelsCountByTheAreaTheyCover) {
  // Three pixels, white between black, onto one cell's two block columns:
  // each column takes one and a half pixels, the left one pixel 0 and half
  // of pixel 1: (0 + 0.5) / 1.5.
  const GreyPicture line = Picture(3, 1, {0.0f, 1.0f, 0.0f});
  const SampleGrid grid = GridFor(PrepMode::Semigraphic, {0, 1, 1, 1});
  const std::vector<double> samples = AverageOntoGrid(
      line, PlacePicture(FitMode::Stretch, 3, 1, grid.pixel_width, grid.pixel_height), grid, 0.0);
  ASSERT_EQ(samples.size(), 6u);
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(samples[2 * row], 1.0 / 3, 1e-9);
    EXPECT_NEAR(samples[2 * row + 1], 1.0 / 3, 1e-9);
  }
}

TEST(GreyPictureTest, TheUncoveredPartOfASampleIsBackground) {
  // A white 1 x 2 picture fitted into one cell (8 x 10 pixels, 8.33 x 10 in
  // pixel heights): scale 5, 4.8 pixels wide from 1.6 to 6.4, so each block
  // column [0, 4) and [4, 8) is covered for 2.4 / 4 = 0.6.
  const GreyPicture tall = Picture(1, 2, {1.0f, 1.0f});
  const SampleGrid grid = GridFor(PrepMode::Semigraphic, {0, 1, 1, 1});
  const Placement fit = PlacePicture(FitMode::Fit, 1, 2, grid.pixel_width, grid.pixel_height);
  for (const double background : {0.0, 0.5}) {
    const std::vector<double> samples = AverageOntoGrid(tall, fit, grid, background);
    for (double s : samples) EXPECT_NEAR(s, 0.6 + 0.4 * background, 1e-9);
  }
}

TEST(GreyPictureTest, FillingCropsTheSidesOfAWidePicture) {
  // 4 x 1 pixels, black, grey, grey, white, onto a one-cell window stretched
  // or filled: 8.33 x 10 pixel heights take a 0.833 x 1 part of the
  // picture, from 1.583 to 2.417: only the grey pixels.
  const GreyPicture wide = Picture(4, 1, {0.0f, 0.5f, 0.5f, 1.0f});
  const SampleGrid grid = GridFor(PrepMode::Semigraphic, {0, 1, 1, 1});
  const std::vector<double> filled = AverageOntoGrid(
      wide, PlacePicture(FitMode::Fill, 4, 1, grid.pixel_width, grid.pixel_height), grid, 0.0);
  for (double s : filled) EXPECT_NEAR(s, 0.5, 1e-9);
  const std::vector<double> stretched = AverageOntoGrid(
      wide, PlacePicture(FitMode::Stretch, 4, 1, grid.pixel_width, grid.pixel_height), grid, 0.0);
  EXPECT_NEAR(stretched[0], 0.25, 1e-9);
  EXPECT_NEAR(stretched[1], 0.75, 1e-9);
}

}  // namespace
}  // namespace miralux::prep
