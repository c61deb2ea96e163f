// SetupSemigraphic: the window kept inside 40 columns, the sample grid of
// 2 x 3 samples per cell, and the steps of one character row.
#include "semigraphic/semigraphic_setup.h"

#include <gtest/gtest.h>

#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "picture/resampling.h"
#include "platform/console.h"
#include "support/run_program.h"

namespace miralux {
namespace {

constexpr int64_t kOne = 65536;

Sampling PreparedFor(Settings& settings, uint16_t picture_width, uint16_t picture_height, SemigraphicState& state) {
  PcxImage image;
  image.width = picture_width;
  image.height = picture_height;
  Sampling sampling;
  PrepareGeometry(settings, image, sampling);
  SetupSemigraphic(settings, sampling, state);
  return sampling;
}

TEST(SetupSemigraphic, DerivesTheGridOfTheDefaultWindow) {
  Settings settings;
  SemigraphicState state;
  state.grey_histogram.fill(9);
  const Sampling sampling = PreparedFor(settings, 320, 200, state);
  EXPECT_EQ(sampling.target_width, 80);
  EXPECT_EQ(sampling.target_height, 72);
  EXPECT_EQ(sampling.horizontal_step, 320 * kOne / 80);
  // t = 200 x 65536 / 24 = 546133.
  EXPECT_EQ(sampling.vertical_steps.middle, 218453);
  EXPECT_EQ(sampling.vertical_steps.top, 163840);
  EXPECT_EQ(sampling.vertical_steps.bottom, 163840);
  EXPECT_EQ(sampling.h_factor, 1);
  EXPECT_EQ(sampling.v_factor, 1);
  ASSERT_EQ(sampling.sample_rows.size(), 3u);
  for (const auto& row : sampling.sample_rows) EXPECT_EQ(row.size(), 80u);
  EXPECT_EQ(state.grey_histogram, (std::array<uint16_t, 8>{}));
}

TEST(SetupSemigraphic, KeepsTheWindowInsideFortyColumns) {
  struct Case {
    uint8_t column, width, expected_width;
  };
  for (const Case& c : {Case{30, 20, 10}, Case{39, 40, 1}, Case{0, 40, 40}, Case{10, 30, 30}, Case{45, 5, 5}}) {
    Settings settings;
    settings.M.column = c.column;
    settings.M.width = c.width;
    SemigraphicState state;
    const Sampling sampling = PreparedFor(settings, 320, 200, state);
    EXPECT_EQ(settings.M.width, c.expected_width) << "column " << int{c.column};
    EXPECT_EQ(sampling.target_width, 2 * c.expected_width);
  }
}

TEST(SetupSemigraphic, TheThreeStepsMakeUpOneCharacterRowOfAnyPicture) {
  struct Case {
    uint16_t height;
    uint8_t rows;
    int64_t middle, top, bottom;
  };
  // t = height x 65536 / rows; middle 4/10 of it; top half the rest.
  for (const Case& c : {Case{200, 24, 218453, 163840, 163840},
                        Case{10, 1, 262144, 196608, 196608},
                        Case{7, 3, 61166, 45875, 45876},  // t = 152917
                        Case{65535, 1, 1717960704, 1288470528, 1288470528}}) {
    Settings settings;
    settings.M.height = c.rows;
    SemigraphicState state;
    const Sampling sampling = PreparedFor(settings, 100, c.height, state);
    const VerticalSteps& s = sampling.vertical_steps;
    EXPECT_EQ(s.middle, c.middle) << c.height;
    EXPECT_EQ(s.top, c.top) << c.height;
    EXPECT_EQ(s.bottom, c.bottom) << c.height;
    EXPECT_EQ(s.top + s.middle + s.bottom, int64_t{c.height} * kOne / c.rows);
    EXPECT_EQ(sampling.target_height, 3 * c.rows);
  }
}

TEST(SetupSemigraphic, SamplesARealPictureRowByRow) {
  // A 4 x 10 picture of 8 bits (a palette of greys i, i, i) into a window of
  // one cell: two samples of two source columns each, rows split 3 : 4 : 3.
  auto grey = [](int x, int r) { return std::array<int, 4>{10 * r, 10 * r + 6, 100 + 5 * r, 120 + 5 * r}[x]; };
  testing::ScratchDir dir;
  std::string bytes(128, '\0');
  bytes[0] = 10, bytes[1] = 5, bytes[2] = 1, bytes[3] = 8;
  bytes[8] = 3, bytes[10] = 9;  // x max 3, y max 9
  bytes[65] = 1, bytes[66] = 4;
  for (int r = 0; r < 10; ++r) {
    for (int x = 0; x < 4; ++x) bytes.push_back(static_cast<char>(grey(x, r)));
  }
  bytes.push_back('\x0C');
  for (int i = 0; i < 256; ++i) bytes.append(3, static_cast<char>(i));
  dir.Write("ROWS.PCX", bytes);

  Settings settings;
  settings.M = {0, 1, 1, 1};
  PcxReader reader;
  ASSERT_TRUE(OpenPcx(dir.File("ROWS.PCX"), reader));
  Sampling sampling;
  SemigraphicState state;
  PrepareGeometry(settings, reader.image, sampling);
  SetupSemigraphic(settings, sampling, state);
  EXPECT_EQ(sampling.horizontal_step, 2 * kOne);
  platform::ConsoleCapture console;
  SkipToFirstRow(reader, sampling);
  SampleCharacterRow(reader, sampling);

  // Grey i has the luminance i x 151 / 255 + i x 76 / 255 + i x 28 / 255; a
  // column's rows are averaged first, then pairs of columns.
  auto lum = [](int i) { return i * 151 / 255 + i * 76 / 255 + i * 28 / 255; };
  auto column_mean = [&](int x, int first_row, int rows) {
    int sum = 0;
    for (int r = first_row; r < first_row + rows; ++r) sum += lum(grey(x, r));
    return sum / rows;
  };
  const int first_rows[3] = {0, 3, 7};
  const int row_counts[3] = {3, 4, 3};
  for (int row = 1; row <= 3; ++row) {
    const int f = first_rows[row - 1], n = row_counts[row - 1];
    const std::vector<int> expected = {(column_mean(0, f, n) + column_mean(1, f, n)) / 2,
                                       (column_mean(2, f, n) + column_mean(3, f, n)) / 2};
    const auto& got = SampleRow(sampling, row);
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), expected) << "sample row " << row;
  }
  ClosePcx(reader);
}

}  // namespace
}  // namespace miralux
