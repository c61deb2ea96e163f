// Reading pictures of every accepted format into linear luminance.
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/grey_light.h"
#include "miralux-prep/jpeg_reading.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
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


// Runs a shell command line of the test (the programs that make or read
// the pictures), which must succeed.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A JPEG is read straight with libjpeg-turbo; ImageMagick alone reads the
// same greys, sizes and own sizes from it: the sample photographs, a grey
// one, a progressive one, one of 4:2:2 chroma, every EXIF orientation in
// both byte orders, and a large one the decoder scales.
TEST_F(PictureReadingTest, AJpegReadStraightIsWhatImageMagickReads) {
  ScratchDir dir;
  std::ifstream in(Data("coffee.jpg"), std::ios::binary);
  const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::pair<std::string, DecodeSize>> files;
  for (const char* name : {"astronaut.jpg", "coffee.jpg", "hubble.jpg", "retina.jpg", "rocket.jpg"}) {
    files.push_back({Data(name), {}});
  }
  Magick::Image picture(Data("coffee.jpg"));
  picture.type(Magick::GrayscaleType);
  picture.write(dir.File("grey.jpg"));
  picture = Magick::Image(Data("coffee.jpg"));
  picture.interlaceType(Magick::PlaneInterlace);
  picture.write(dir.File("progressive.jpg"));
  picture = Magick::Image(Data("coffee.jpg"));
  picture.defineValue("jpeg", "sampling-factor", "2x1");
  picture.resize(Magick::Geometry("1283x851!"));
  picture.write(dir.File("large.jpg"));
  for (const char* name : {"grey.jpg", "progressive.jpg"}) files.push_back({dir.File(name), {}});
  files.push_back({dir.File("large.jpg"), {}});
  files.push_back({dir.File("large.jpg"), {320, 200}});  // decoded at a quarter
  files.push_back({dir.File("large.jpg"), {600, 400}});  // at half
  for (int orientation = 2; orientation <= 8; ++orientation) {
    const std::string name = "turned" + std::to_string(orientation) + ".jpg";
    std::string turned = WithOrientation(jpeg, orientation);
    if (orientation % 2 == 0) {  // the same segment in big-endian order
      const std::size_t tiff = 2 + 4 + 6;
      turned.replace(tiff, 2, "MM");
      for (const std::size_t at : {tiff + 2, tiff + 8, tiff + 10, tiff + 12, tiff + 16}) std::swap(turned[at], turned[at + 1]);
      std::swap(turned[tiff + 4], turned[tiff + 7]), std::swap(turned[tiff + 5], turned[tiff + 6]);
      std::swap(turned[tiff + 12], turned[tiff + 15]), std::swap(turned[tiff + 13], turned[tiff + 14]);
      turned[tiff + 18] = 0, turned[tiff + 19] = static_cast<char>(orientation);
    }
    dir.Write(name, turned);
    files.push_back({dir.File(name), {}});
  }
  for (const auto& [file, least] : files) {
    SCOPED_TRACE(file + " at least " + std::to_string(least.width) + "x" + std::to_string(least.height));
    GreyPicture straight, magick;
    std::string error;
    ASSERT_TRUE(ReadPicture(file, 0.5, straight, error, least)) << error;
    ASSERT_TRUE(ReadPicture(file, 0.5, magick, error, least, PictureReader::kImageMagickOnly)) << error;
    EXPECT_EQ(straight.width, magick.width);
    EXPECT_EQ(straight.height, magick.height);
    EXPECT_EQ(straight.own_width, magick.own_width);
    EXPECT_EQ(straight.own_height, magick.own_height);
    EXPECT_TRUE(straight.linear == magick.linear);
  }
}

TEST(ExifOrientationTest, TheOrientationTagOfTheFirstDirectory) {
  const auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  const auto be = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  // "Exif\0\0", the TIFF header, a directory of one entry (tag, type,
  // count, value) and no next directory.
  const auto intel = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    return std::string("Exif\0\0II", 8) + le(42, 2) + le(8, 4) + le(1, 2) + le(tag, 2) + le(type, 2) +
           le(count, 4) + le(value, 4) + le(0, 4);
  };
  const auto motorola = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    return std::string("Exif\0\0MM", 8) + be(42, 2) + be(8, 4) + be(1, 2) + be(tag, 2) + be(type, 2) +
           be(count, 4) + be(value, 2) + be(0, 2) + be(0, 4);
  };
  struct Case {
    const char* what;
    std::string segment;
    int orientation;
  };
  const Case cases[] = {
      {"little-endian 6", intel(0x0112, 3, 1, 6), 6},
      {"big-endian 8", motorola(0x0112, 3, 1, 8), 8},
      {"no orientation tag", intel(0x010F, 2, 1, 0), 1},
      {"a long, not a short", intel(0x0112, 4, 1, 6), 0},
      {"two values", intel(0x0112, 3, 2, 6), 0},
      {"value 9", intel(0x0112, 3, 1, 9), 0},
      {"value 0", intel(0x0112, 3, 1, 0), 0},
      {"cut in the entry", intel(0x0112, 3, 1, 6).substr(0, 20), 0},
      {"directory past the end", std::string("Exif\0\0II", 8) + le(42, 2) + le(4000, 4) + le(0, 4), 0},
      {"not a TIFF header", std::string("Exif\0\0XX", 8) + le(42, 2) + le(8, 4) + le(0, 4), 0},
      {"not EXIF", std::string("XMP\0\0\0II", 8) + le(42, 2) + le(8, 4) + le(0, 4), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExifOrientation(reinterpret_cast<const unsigned char*>(c.segment.data()), c.segment.size()),
              c.orientation)
        << c.what;
  }
}

// The pixels ImageMagick's own convert reads from `file`, as linear
// luminance, the way this program works it out from 8-bit samples.
std::vector<float> LinearOfConvert(const ScratchDir& dir, const std::string& file) {
  Shell("/usr/bin/convert " + Quoted(file) + " -depth 8 rgb:" + Quoted(dir.File("pixels.rgb")));
  const std::string rgb = dir.Read("pixels.rgb");
  const std::array<float, 256>& linear = LinearOf8BitSamples();
  std::vector<float> expected;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto at = [&](std::size_t k) { return linear[static_cast<uint8_t>(rgb[i + k])]; };
    expected.push_back(static_cast<float>(LinearLuminance(at(0), at(1), at(2))));
  }
  return expected;
}

// A decoder's warning that leaves the picture whole, thrown when it is
// first looked at: a grey PNG carrying an sRGB colour profile (what Pillow
// writes when it turns a photograph grey) and a TIFF with a private tag.
// Each is read whole, its pixels those of ImageMagick's convert.
TEST_F(PictureReadingTest, AWarningLeavesThePictureWhole) {
  ScratchDir dir;
  Shell("/usr/bin/python3 -c \"from PIL import Image, ImageCms; "
        "p = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes(); "
        "Image.open('" + Data("chelsea.png") + "').convert('RGB').save('" + dir.File("profile.png") +
        "', icc_profile=p); "
        "Image.open('" + dir.File("profile.png") + "').convert('L').save('" + dir.File("grey.png") + "')\"");
  Shell("/usr/bin/python3 -c \"from PIL import Image, TiffImagePlugin; "
        "tags = TiffImagePlugin.ImageFileDirectory_v2(); tags[65000] = 'private'; tags.tagtype[65000] = 2; "
        "Image.open('" + Data("clock.tif") + "').save('" + dir.File("tagged.tif") + "', tiffinfo=tags)\"");
  for (const char* name : {"grey.png", "tagged.tif"}) {
    SCOPED_TRACE(name);
    GreyPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File(name), 0.0, picture, error)) << error;
    const std::vector<float> expected = LinearOfConvert(dir, dir.File(name));
    ASSERT_EQ(picture.linear.size(), expected.size());
    ASSERT_GT(picture.width, 100);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_NEAR(picture.linear[i], expected[i], 1e-6) << "pixel " << i;
    }
  }
}

}  // namespace
}  // namespace miralux::prep
