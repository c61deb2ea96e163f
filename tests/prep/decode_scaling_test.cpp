// Large JPEG photographs decoded at a reduced scale (the decoder's DCT
// scaling) are prepared all but exactly as when decoded whole: the prepared
// pictures differ by at most one grey (0..255) on average.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "miralux-prep/picture_reading.h"
#include "miralux-prep/preparation.h"
#include "support/run_program.h"

namespace miralux::prep {
namespace {

using miralux::testing::ScratchDir;

double MeanDifference(const PreparedPicture& a, const PreparedPicture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
  return sum / static_cast<double>(a.pixels.size());
}

TEST(DecodeScalingTest, ALargePhotographPreparesAsWhenDecodedWhole) {
  InitPictureReading("prep_tests");
  ScratchDir dir;
  struct Case {
    const char* name;
    bool grain;  // the fine noise of a camera's sensor over it
  };
  const Case cases[] = {{"astronaut.jpg", false}, {"coffee.jpg", false}, {"coffee.jpg", true},
                        {"chelsea.png", true},    {"rocket.jpg", false}, {"retina.jpg", true}};
  for (const auto& [name, grain] : cases) {
    // The picture made 8 times larger (about 2560 x 1700), as a camera's
    // JPEG file: enough for the decoder to take an eighth of it.
    Magick::Image image(std::string(MIRALUX_TEST_DATA) + "/" + name);
    image.resize(Magick::Geometry(image.columns() * 8, image.rows() * 8));
    if (grain) {
      image.attenuate(0.4);
      image.addNoise(Magick::GaussianNoise);
    }
    image.quality(92);
    image.magick("JPEG");
    image.write(dir.File("large.jpg"));
    for (const PrepMode mode : {PrepMode::Semigraphic, PrepMode::Drcs}) {
      SCOPED_TRACE(std::string(name) + (grain ? " with grain" : "") + (mode == PrepMode::Drcs ? " drcs" : " semigraphic"));
      PrepOptions options;
      options.mode = mode;
      GreyPicture whole, scaled;
      std::string error;
      ASSERT_TRUE(ReadPicture(dir.File("large.jpg"), 0.0, whole, error)) << error;
      ASSERT_TRUE(ReadPicture(dir.File("large.jpg"), 0.0, scaled, error, LeastDecodeSize(options))) << error;
      ASSERT_LT(scaled.width, whole.width / 2);  // it was decoded smaller
      EXPECT_EQ(scaled.own_width, whole.width);
      EXPECT_EQ(scaled.own_height, whole.height);
      const double difference = MeanDifference(Prepare(whole, options), Prepare(scaled, options));
      std::printf("%-14s%s %-11s decoded %dx%d of %dx%d: mean difference %.3f\n", name, grain ? "+" : " ",
                  mode == PrepMode::Drcs ? "drcs" : "semigraphic", scaled.width, scaled.height, whole.width,
                  whole.height, difference);
      EXPECT_LE(difference, 1.0);
    }
  }
}

}  // namespace
}  // namespace miralux::prep
