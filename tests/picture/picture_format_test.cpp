// Formats told by the first bytes of a file, and the near misses that must
// stay with the PCX reader.
#include "picture/picture_format.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

TEST(PictureFormatTest, FirstBytesNameTheFormat) {
  struct Case {
    std::string bytes;
    PictureFormat format;
  };
  const std::string bmp_header = std::string("BM") + std::string(12, '\0');
  const Case cases[] = {
      {std::string("\x0A\x05\x01\x08", 4), PictureFormat::Pcx},
      {"\x89PNG\r\n\x1A\n....IHDR", PictureFormat::Png},
      {"\xFF\xD8\xFF\xE0..JFIF", PictureFormat::Jpeg},
      {"GIF87a..", PictureFormat::Gif},
      {"GIF89a..", PictureFormat::Gif},
      {bmp_header + std::string("\x28\0\0\0", 4), PictureFormat::Bmp},  // a 40-byte header
      {bmp_header + std::string("\x0C\0\0\0", 4), PictureFormat::Bmp},  // OS/2, 12 bytes
      {bmp_header + std::string("\x29\0\0\0", 4), PictureFormat::Unknown},
      {"BM and then some text, long enough", PictureFormat::Unknown},
      {std::string("II*\0\x08\0\0\0", 8), PictureFormat::Tiff},
      {std::string("MM\0*\0\0\0\x08", 8), PictureFormat::Tiff},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureFormat::WebP},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), PictureFormat::Unknown},
      {"P5\n2 2\n255\n", PictureFormat::Pnm},
      {"P6 2 2 255 ", PictureFormat::Pnm},
      {"P7\nWIDTH 2\n", PictureFormat::Pnm},
      {"P2P networks", PictureFormat::Unknown},
      {"P8\n", PictureFormat::Unknown},
      {"\xFF\xD8", PictureFormat::Unknown},  // too short to tell
      {"", PictureFormat::Unknown},
      {"Hello", PictureFormat::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureFormatOf(c.bytes), c.format) << c.bytes;
  }
  EXPECT_FALSE(IsCompanionFormat(PictureFormat::Pcx));
  EXPECT_FALSE(IsCompanionFormat(PictureFormat::Unknown));
  EXPECT_TRUE(IsCompanionFormat(PictureFormat::WebP));
}

}  // namespace
}  // namespace miralux
