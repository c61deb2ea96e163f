// The colour samples of pictures written by independent PCX writers (see
// data/README.md): every pixel, one sample each, is the linear light of the
// colour of the picture it was made from; a true-colour PCX is read only
// when colour pages ask for it.
#include <gtest/gtest.h>

#include <cmath>

#include "pcx_bytes.h"
#include "picture/colour_sampling.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::DataFile;

// The sRGB curve, worked from its definition.
float Linear(uint8_t stored) {
  const double v = stored / 255.0;
  return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// Reads the whole picture with one sample a pixel, three rows at a time.
void ExpectSamplesLike(const char* pcx, const char* ppm) {
  SCOPED_TRACE(pcx);
  const testing::PlainPicture source = testing::ReadPlainPpm(DataFile(ppm));
  platform::ConsoleCapture console;
  PcxReader reader;
  reader.true_colour_accepted = true;
  ASSERT_TRUE(OpenPcx(DataFile(pcx), reader));
  Sampling sampling = testing::WholePicture(reader.image);
  sampling.target_width = reader.image.width;
  sampling.horizontal_step = static_cast<int32_t>(kFixedOne);
  sampling.vertical_steps = {kFixedOne, kFixedOne, kFixedOne};
  SkipToFirstRow(reader, sampling);
  ColourSampling colour;
  BeginColourSampling(reader, 0, 255, colour);
  for (int y0 = 0; y0 < source.height; y0 += 3) {
    SampleColourRow(reader, sampling, colour);
    for (int r = 0; r < 3 && y0 + r < source.height; ++r) {
      for (int x = 0; x < source.width; ++x) {
        const testing::Rgb& want = source.At(x, y0 + r);
        const LinearRgb& got = colour.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)];
        ASSERT_NEAR(got.r, Linear(want.r), 1e-5) << x << "," << y0 + r;
        ASSERT_NEAR(got.g, Linear(want.g), 1e-5) << x << "," << y0 + r;
        ASSERT_NEAR(got.b, Linear(want.b), 1e-5) << x << "," << y0 + r;
      }
    }
  }
  ClosePcx(reader);
}

TEST(ColourSampling, PalettesAndTrueColourGiveThePicturesColours) {
  ExpectSamplesLike("four_8bit_3planes.pcx", "four.ppm");       // three 8-bit planes
  ExpectSamplesLike("two_1bit_1plane.pcx", "two.ppm");           // the header's palette, 2 colours
  ExpectSamplesLike("four_1bit_2planes.pcx", "four.ppm");        // and 4
  ExpectSamplesLike("four_2bit_1plane.pcx", "four.ppm");
  ExpectSamplesLike("sixteen_1bit_4planes.pcx", "sixteen.ppm");  // the header's palette, four planes
  ExpectSamplesLike("sixteen_4bit_1plane.pcx", "sixteen.ppm");   // the same, packed
  ExpectSamplesLike("colours_8bit_netpbm.pcx", "colours.ppm");   // the palette at the end
  ExpectSamplesLike("colours_8bit_magick.pcx", "colours.ppm");
}

TEST(ColourSampling, ATrueColourPictureIsReadOnlyForColourPages) {
  platform::ConsoleCapture console;
  PcxReader reader;
  EXPECT_FALSE(OpenPcx(DataFile("four_8bit_3planes.pcx"), reader));
  EXPECT_EQ(console.Text(), "organisation d'image non reconnue\n");
  reader.true_colour_accepted = true;
  ASSERT_TRUE(OpenPcx(DataFile("four_8bit_3planes.pcx"), reader));
  EXPECT_TRUE(IsTrueColour(reader.image));
  EXPECT_EQ(reader.image.colour_count, 0);
  ClosePcx(reader);
}

TEST(ColourSampling, SamplesAverageLightOverTheirAreaAndTheRowsBelowThePictureAreBlack) {
  // Two pixels across, black and white, read as one sample; one line, read
  // as three sample rows of half a line, then a line below the picture.
  testing::ScratchDir dir;
  std::string bytes = testing::PcxHeader(testing::Layout(8, 3, 2, 1, 2));
  bytes += testing::Bytes({0, 0xC1, 0xFF, 0, 0xC1, 0xFF, 0, 0xC1, 0xFF});
  dir.Write("PAIR.PCX", bytes);
  platform::ConsoleCapture console;
  PcxReader reader;
  reader.true_colour_accepted = true;
  ASSERT_TRUE(OpenPcx(dir.File("PAIR.PCX"), reader));
  Sampling sampling = testing::WholePicture(reader.image);
  sampling.target_width = 1;
  sampling.horizontal_step = static_cast<int32_t>(2 * kFixedOne);
  sampling.vertical_steps = {kFixedOne / 2, kFixedOne / 2, kFixedOne};
  SkipToFirstRow(reader, sampling);
  ColourSampling colour;
  BeginColourSampling(reader, 0, 255, colour);
  SampleColourRow(reader, sampling, colour);
  // The mean of the light, not of the stored values: half of white's light.
  EXPECT_FLOAT_EQ(colour.rows[0][0].r, 0.5f);
  EXPECT_FLOAT_EQ(colour.rows[1][0].g, 0.5f);
  EXPECT_FLOAT_EQ(colour.rows[2][0].b, 0.0f);  // below the picture
  ClosePcx(reader);
}

}  // namespace
}  // namespace miralux
