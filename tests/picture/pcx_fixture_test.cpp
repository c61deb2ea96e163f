// Pictures written by independent PCX writers (netpbm's ppmtopcx and
// ImageMagick, see data/README.md) decode to the luminances of the colours of
// the pictures they were made from.
#include <gtest/gtest.h>

#include "pcx_bytes.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::PlainPicture;
using testing::Rgb;

using testing::DataFile;

// G x 151 / 255 + R x 76 / 255 + B x 28 / 255, each quotient truncated.
int Luminance(const Rgb& c) { return c.g * 151 / 255 + c.r * 76 / 255 + c.b * 28 / 255; }

// The index of a colour in the header's 16-colour palette, -1 when absent.
int HeaderIndex(const std::string& file_bytes, const Rgb& c) {
  for (int i = 0; i < 16; ++i) {
    const Rgb entry{static_cast<uint8_t>(file_bytes[16 + 3 * i]), static_cast<uint8_t>(file_bytes[17 + 3 * i]),
                    static_cast<uint8_t>(file_bytes[18 + 3 * i])};
    if (entry == c) return i;
  }
  return -1;
}

constexpr std::array<int, 16> kDefaultLuminances = {1, 48, 14, 0, 77, 79, 22, 0,
                                                    11, 109, 117, 52, 73, 140, 5, 64};

// What a pixel of this colour must read as.
int ExpectedLuminance(const std::string& file_bytes, int colour_count, int version, const Rgb& c) {
  switch (colour_count) {
    case 2: return HeaderIndex(file_bytes, c) == 0 ? 0 : 255;
    case 4: return std::array<int, 4>{0, 151, 76, 255}[static_cast<std::size_t>(HeaderIndex(file_bytes, c))];
    case 16:
      if (version < 5) return kDefaultLuminances[static_cast<std::size_t>(HeaderIndex(file_bytes, c))];
      return Luminance(c);
    default: return Luminance(c);
  }
}

struct Fixture {
  const char* pcx;
  const char* source;
  uint8_t bits;
  uint8_t planes;
  uint16_t colours;
};

void ExpectDecodesLike(const std::string& path, const PlainPicture& source, const Fixture& f,
                       uint8_t version) {
  const std::string file_bytes = testing::ReadWholeFile(path);
  platform::ConsoleCapture console;
  PcxReader reader;
  ASSERT_TRUE(OpenPcx(path, reader));
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(reader.image.width, source.width);
  EXPECT_EQ(reader.image.height, source.height);
  EXPECT_EQ(reader.image.bits_per_pixel, f.bits);
  EXPECT_EQ(reader.image.planes, f.planes);
  EXPECT_EQ(reader.image.colour_count, f.colours);
  EXPECT_EQ(reader.image.version, version);

  Sampling sampling = testing::WholePicture(reader.image);
  SkipToFirstRow(reader, sampling);
  for (int y = 0; y < source.height; ++y) {
    ReadSourceLine(reader, sampling);
    for (int x = 0; x < source.width; ++x) {
      const Rgb& c = source.At(x, y);
      ASSERT_NE(f.colours <= 16 ? HeaderIndex(file_bytes, c) : 0, -1) << "colour missing from the palette";
      ASSERT_EQ(sampling.source_line[static_cast<std::size_t>(x)],
                ExpectedLuminance(file_bytes, f.colours, version, c))
          << "pixel " << x << "," << y;
    }
  }
  ClosePcx(reader);
}

const std::vector<Fixture> kFixtures = {
    {"two_1bit_1plane.pcx", "two.ppm", 1, 1, 2},
    {"four_1bit_2planes.pcx", "four.ppm", 1, 2, 4},
    {"four_2bit_1plane.pcx", "four.ppm", 2, 1, 4},
    {"sixteen_1bit_4planes.pcx", "sixteen.ppm", 1, 4, 16},
    {"sixteen_4bit_1plane.pcx", "sixteen.ppm", 4, 1, 16},
    {"colours_8bit_netpbm.pcx", "colours.ppm", 8, 1, 256},
    {"colours_8bit_magick.pcx", "colours.ppm", 8, 1, 256},
};

TEST(IndependentPcxFiles, DecodeToTheLuminancesOfTheirColours) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.pcx);
    ExpectDecodesLike(DataFile(f.pcx), testing::ReadPlainPpm(DataFile(f.source)), f, 5);
  }
}

TEST(IndependentPcxFiles, SixteenColoursMarkedVersion3UseTheBuiltInPalette) {
  for (const char* name : {"sixteen_1bit_4planes.pcx", "sixteen_4bit_1plane.pcx"}) {
    SCOPED_TRACE(name);
    std::string bytes = testing::ReadWholeFile(DataFile(name));
    bytes[1] = 3;  // the version byte
    testing::ScratchDir dir;
    dir.Write("OLD.PCX", bytes);
    const Fixture f{name, "sixteen.ppm", static_cast<uint8_t>(bytes[3]), static_cast<uint8_t>(bytes[65]), 16};
    ExpectDecodesLike(dir.File("OLD.PCX"), testing::ReadPlainPpm(DataFile("sixteen.ppm")), f, 3);
  }
}

}  // namespace
}  // namespace miralux
