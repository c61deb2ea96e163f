// Reading pictures of every accepted format into linear luminance.
#include "miralux-prep/picture_reading.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/run_program.h"

namespace miralux::prep {
namespace {

using miralux::testing::ScratchDir;

class PictureReadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitPictureReading("prep_tests"); }
  static std::string Data(const std::string& name) { return std::string(MIRALUX_TEST_DATA) + "/" + name; }
};

TEST_F(PictureReadingTest, TheSamplePicturesReadAtTheirSizes) {
  // Sizes as the pictures were made (see data/README.md).
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {
      {"astronaut.jpg", 240, 240}, {"camera.png", 240, 240}, {"clock.tif", 320, 240},
      {"coins.bmp", 304, 240},     {"horse.gif", 293, 240},  {"text.pgm", 320, 123},
      {"../../../samples/coffee.pcx", 360, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GreyPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(Data(c.name), 0.0, picture, error)) << error;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.linear.size(), std::size_t(c.width) * c.height);
  }
}

TEST_F(PictureReadingTest, AWebPPictureReadsAsTheOthers) {
  ScratchDir dir;
  Magick::Image image(Data("camera.png"));
  image.magick("WEBP");
  image.quality(100);
  image.defineValue("webp", "lossless", "true");
  image.write(dir.File("camera.webp"));
  GreyPicture webp, png;
  std::string error;
  ASSERT_TRUE(ReadPicture(dir.File("camera.webp"), 0.0, webp, error)) << error;
  ASSERT_TRUE(ReadPicture(Data("camera.png"), 0.0, png, error)) << error;
  EXPECT_EQ(webp.width, 240);
  EXPECT_EQ(webp.height, 240);
  EXPECT_EQ(webp.linear, png.linear);  // lossless: the same greys
}

// A JPEG file with an EXIF segment holding only the orientation tag, put
// right after the start marker; the picture data is left as it was.
std::string WithOrientation(const std::string& jpeg, int orientation) {
  const auto le16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  const auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16 & 0xFFFF); };
  // TIFF header (little-endian, first IFD at 8), one entry: tag 0x0112,
  // type SHORT, count 1, the value; no next IFD.
  const std::string tiff = "II" + le16(42) + le32(8) + le16(1) + le16(0x0112) + le16(3) + le32(1) +
                           le32(orientation) + le32(0);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const int length = static_cast<int>(payload.size()) + 2;
  const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// A photograph that says how the camera was held comes out upright, each
// of the eight orientations turning or mirroring the stored pixels.
TEST_F(PictureReadingTest, TheExifOrientationTurnsThePictureUpright) {
  std::ifstream in(Data("coffee.jpg"), std::ios::binary);
  const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  GreyPicture stored;
  std::string error;
  ASSERT_TRUE(ReadPicture(Data("coffee.jpg"), 0.0, stored, error)) << error;
  const int w = stored.width, h = stored.height;
  struct Case {
    int orientation;
    bool turned;  // a quarter turn: the sides swap
    // The stored pixel shown at (x, y).
    std::function<float(int, int)> shown;
  };
  const Case cases[] = {
      {1, false, [&](int x, int y) { return stored.At(x, y); }},
      {2, false, [&](int x, int y) { return stored.At(w - 1 - x, y); }},
      {3, false, [&](int x, int y) { return stored.At(w - 1 - x, h - 1 - y); }},
      {4, false, [&](int x, int y) { return stored.At(x, h - 1 - y); }},
      {5, true, [&](int x, int y) { return stored.At(y, x); }},
      {6, true, [&](int x, int y) { return stored.At(y, h - 1 - x); }},
      {7, true, [&](int x, int y) { return stored.At(w - 1 - y, h - 1 - x); }},
      {8, true, [&](int x, int y) { return stored.At(w - 1 - y, x); }},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    dir.Write("turned.jpg", WithOrientation(jpeg, c.orientation));
    GreyPicture upright;
    ASSERT_TRUE(ReadPicture(dir.File("turned.jpg"), 0.0, upright, error)) << error;
    ASSERT_EQ(upright.width, c.turned ? h : w);
    ASSERT_EQ(upright.height, c.turned ? w : h);
    EXPECT_EQ(upright.own_width, upright.width);
    EXPECT_EQ(upright.own_height, upright.height);
    int differing = 0;
    for (int y = 0; y < upright.height; ++y) {
      for (int x = 0; x < upright.width; ++x) differing += upright.At(x, y) != c.shown(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(PictureReadingTest, GreyIsTheLuminanceOfLinearLight) {
  // P6, 4 x 1: red, grey 128, black, white. Red's luminance is its weight
  // 0.2126; grey 128 is ((128 / 255 + 0.055) / 1.055) ^ 2.4 = 0.21586.
  ScratchDir dir;
  dir.Write("colours.ppm", std::string("P6\n4 1\n255\n") +
                               std::string("\xFF\x00\x00\x80\x80\x80\x00\x00\x00\xFF\xFF\xFF", 12));
  GreyPicture picture;
  std::string error;
  ASSERT_TRUE(ReadPicture(dir.File("colours.ppm"), 0.0, picture, error)) << error;
  ASSERT_EQ(picture.linear.size(), 4u);
  EXPECT_NEAR(picture.linear[0], 0.2126, 1e-4);
  EXPECT_NEAR(picture.linear[1], 0.21586, 1e-4);
  EXPECT_NEAR(picture.linear[2], 0.0, 1e-6);
  EXPECT_NEAR(picture.linear[3], 1.0, 1e-4);
}

TEST_F(PictureReadingTest, TransparencyShowsTheBackground) {
  // P7 grey with alpha, 2 x 1: white transparent, black half covering.
  ScratchDir dir;
  dir.Write("alpha.pam", std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\n"
                                     "TUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n") +
                             std::string("\xFF\x00\x00\x80", 4));
  GreyPicture picture;
  std::string error;
  ASSERT_TRUE(ReadPicture(dir.File("alpha.pam"), 0.5, picture, error)) << error;
  ASSERT_EQ(picture.linear.size(), 2u);
  EXPECT_NEAR(picture.linear[0], 0.5, 1e-4);
  EXPECT_NEAR(picture.linear[1], 0.5 * (1 - 128 / 255.0), 1e-3);
}

// An 8-bit palette BMP of 2 x 1 pixels: grey 128, then white.
std::string PaletteBmp() {
  auto word = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  const uint32_t data_offset = 14 + 40 + 256 * 4;
  std::string bmp = "BM" + word(data_offset + 4, 4) + word(0, 4) + word(data_offset, 4);
  bmp += word(40, 4) + word(2, 4) + word(1, 4) + word(1, 2) + word(8, 2) + word(0, 4) +
         word(4, 4) + word(2835, 4) + word(2835, 4) + word(256, 4) + word(0, 4);
  for (int i = 0; i < 256; ++i) {
    const char v = i == 0 ? '\x80' : '\xFF';
    bmp += std::string{v, v, v, '\0'};  // blue, green, red, reserved
  }
  return bmp + std::string("\x00\x01\x00\x00", 4);  // one row, padded to 4 bytes
}

TEST_F(PictureReadingTest, AnOpaquePictureIsOpaqueEveryTime) {
  // An opaque palette picture has no alpha channel to read: whatever was
  // read before, its greys come out whole.
  ScratchDir dir;
  dir.Write("grey.bmp", PaletteBmp());
  for (const char* before : {"grey.bmp", "clock.tif", "horse.gif"}) {
    SCOPED_TRACE(before);
    GreyPicture other, picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(before == std::string("grey.bmp") ? dir.File(before) : Data(before),
                            0.0, other, error)) << error;
    ASSERT_TRUE(ReadPicture(dir.File("grey.bmp"), 0.0, picture, error)) << error;
    ASSERT_EQ(picture.linear.size(), 2u);
    EXPECT_NEAR(picture.linear[0], 0.21586, 1e-4);
    EXPECT_NEAR(picture.linear[1], 1.0, 1e-4);
  }
}

}  // namespace
}  // namespace miralux::prep
