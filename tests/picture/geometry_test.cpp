// PrepareGeometry: the source rectangle, the luminance limits and the window.
#include "picture/geometry.h"

#include <gtest/gtest.h>

namespace miralux {
namespace {

PcxImage ImageOf(uint16_t width, uint16_t height) {
  PcxImage image;
  image.width = width;
  image.height = height;
  return image;
}

struct RectCase {
  const char* what;
  uint16_t picture_width, picture_height;
  uint16_t x, y;
  int16_t width, height;  // option P as given
  SourceRect expected;
};

TEST(PrepareGeometry, ClampsTheSourceRectangleAgainstThePicture) {
  const std::vector<RectCase> cases = {
      {"default: the whole picture", 320, 200, 0, 0, 32767, 32767, {0, 0, 320, 200}},
      {"negative sizes end before the edges", 320, 200, 10, 10, -10, -10, {10, 10, 300, 180}},
      {"x past the right edge", 320, 200, 400, 0, 32767, 32767, {319, 0, 1, 200}},
      {"y past the bottom", 320, 200, 0, 250, 32767, 32767, {0, 199, 320, 1}},
      {"sizes of 0 become 1", 320, 200, 5, 6, 0, 0, {5, 6, 1, 1}},
      {"sizes still negative become 1", 320, 200, 100, 50, -300, -500, {100, 50, 1, 1}},
      {"cut at the far edges", 320, 200, 300, 190, 50, 50, {300, 190, 20, 10}},
      {"the picture's own size from an offset", 320, 200, 5, 7, 320, 200, {5, 7, 315, 193}},
      {"a rectangle inside", 320, 200, 20, 30, 100, 40, {20, 30, 100, 40}},
      {"default on a picture taller than 32767 lines", 100, 40000, 0, 0, 32767, 32767, {0, 0, 100, 40000}},
      {"default on the tallest picture", 10240, 65535, 0, 0, 32767, 32767, {0, 0, 10240, 65535}},
      {"negative height on the tallest picture", 100, 65535, 0, 10, 32767, -10, {0, 10, 100, 65515}},
      {"explicit height below the picture's", 100, 40000, 0, 100, 32767, 30000, {0, 100, 100, 30000}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    settings.P = {c.x, c.y, c.width, c.height};
    Sampling sampling;
    PrepareGeometry(settings, ImageOf(c.picture_width, c.picture_height), sampling);
    const SourceRect& r = sampling.source_rect;
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
    // The option keeps the clamped rectangle, 32767 standing for "to the edge".
    EXPECT_EQ(settings.P.x, c.expected.x);
    EXPECT_EQ(settings.P.y, c.expected.y);
    EXPECT_EQ(settings.P.width, std::min<int32_t>(c.expected.width, 32767));
    EXPECT_EQ(settings.P.height, std::min<int32_t>(c.expected.height, 32767));
  }
}

struct LimitCase {
  int16_t black_percent, white_percent;
  int16_t black, white, range;
  bool close;
};

TEST(PrepareGeometry, ConvertsTheLuminanceLimitsFromPercent) {
  const std::vector<LimitCase> cases = {
      {0, 100, 0, 255, 255, false},
      {50, 50, 127, 128, 1, true},   // equal limits: white one higher, range 1
      {100, 0, 255, 0, -255, false}, // black above white: a negative range
      {30, 31, 76, 79, 3, true},     // 1 percent apart are close
      {30, 32, 76, 81, 5, false},
      {-1, 101, -2, 257, 259, false},   // quotients truncated toward zero
      {20000, 20000, 32767, 32767, 1, true},  // beyond 16 bits: held at the largest value
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "L " << c.black_percent << "," << c.white_percent);
    Settings settings;
    settings.L = {c.black_percent, c.white_percent, 37};
    Sampling sampling;
    PrepareGeometry(settings, ImageOf(10, 10), sampling);
    EXPECT_EQ(settings.L.black, c.black);
    EXPECT_EQ(settings.L.white, c.white);
    EXPECT_EQ(settings.L.contrast, 37) << "contrast is not changed";
    EXPECT_EQ(sampling.limit_range, c.range);
    EXPECT_EQ(sampling.limits_close, c.close);
  }
}

TEST(PrepareGeometry, BringsTheWindowIntoRange) {
  struct Case {
    uint8_t column, row, width, height;
    uint8_t e_column, e_row, e_width, e_height;
  };
  for (const Case& c : {Case{45, 30, 0, 0, 0, 0, 1, 1}, Case{40, 25, 40, 24, 0, 0, 40, 24},
                        Case{39, 24, 40, 200, 39, 24, 40, 200}, Case{0, 1, 40, 24, 0, 1, 40, 24}}) {
    Settings settings;
    settings.M = {c.column, c.row, c.width, c.height};
    Sampling sampling;
    PrepareGeometry(settings, ImageOf(320, 200), sampling);
    EXPECT_EQ(settings.M.column, c.e_column);
    EXPECT_EQ(settings.M.row, c.e_row);
    EXPECT_EQ(settings.M.width, c.e_width);
    EXPECT_EQ(settings.M.height, c.e_height);
  }
}

TEST(PrepareGeometry, StartsTheReadingStateAndSizesTheLineBuffers) {
  Settings settings;
  settings.P = {10, 10, -10, -10};
  Sampling sampling;
  sampling.decoded_rows = 7;
  sampling.source_position = 12345;
  sampling.spinner.position = 2;
  PrepareGeometry(settings, ImageOf(320, 200), sampling);
  EXPECT_EQ(sampling.decoded_rows, 0u);
  EXPECT_EQ(sampling.source_position, 0);
  EXPECT_EQ(sampling.spinner.position, 0);
  EXPECT_EQ(sampling.source_line.size(), 300u);
  EXPECT_EQ(sampling.row_accumulators.size(), 300u);
  EXPECT_EQ(sampling.averaged_row.size(), 300u);
}

}  // namespace
}  // namespace miralux
