#include "picture/picture_format.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A BMP file's first 18 bytes with the given header size at offset 14.
std::string Bmp(char info_size) { return std::string("BM") + std::string(12, '\0') + info_size + std::string(3, '\0'); }

// A PCX header: manufacturer, version, encoding, bits per pixel, planes at 65.
std::string Pcx(char version, char encoding, char bits, char planes) {
  std::string header(128, '\0');
  header[0] = 10;
  header[1] = version;
  header[2] = encoding;
  header[3] = bits;
  header[65] = planes;
  return header;
}

TEST(SniffPictureFormat, TheFirstBytesTellTheFormat) {
  const struct {
    const char* what;
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"PNG", std::string("\x89PNG\r\n\x1A\n", 8) + "\0\0\0\rIHDR", PictureFormat::Png},
      {"PNG cut short", "\x89PNG\r\n", PictureFormat::Unknown},
      {"JPEG (JFIF)", "\xFF\xD8\xFF\xE0\0\x10JFIF", PictureFormat::Jpeg},
      {"JPEG (Exif)", "\xFF\xD8\xFF\xE1", PictureFormat::Jpeg},
      {"GIF87a", "GIF87a", PictureFormat::Gif},
      {"GIF89a", "GIF89a", PictureFormat::Gif},
      {"GIF of another version", "GIF90a", PictureFormat::Unknown},
      {"BMP with a 40-byte header", Bmp(40), PictureFormat::Bmp},
      {"BMP with a 124-byte header", Bmp(124), PictureFormat::Bmp},
      {"BM and no header size", Bmp(41), PictureFormat::Unknown},
      {"TIFF little-endian", std::string("II*\0", 4), PictureFormat::Tiff},
      {"TIFF big-endian", std::string("MM\0*", 4), PictureFormat::Tiff},
      {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), PictureFormat::WebP},
      {"a RIFF file of sound", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), PictureFormat::Unknown},
      {"PGM", "P5\n320 200\n255\n", PictureFormat::Pnm},
      {"PAM", "P7\nWIDTH 2\n", PictureFormat::Pnm},
      {"PBM with a comment", "P4#made by hand\n", PictureFormat::Pnm},
      {"P8 is none", "P8\n", PictureFormat::Unknown},
      {"text that starts like PNM", "P2P networks", PictureFormat::Unknown},
      {"text that starts like BMP", "BM and then some text, long enough", PictureFormat::Unknown},
      {"JPEG too short to tell", "\xFF\xD8", PictureFormat::Unknown},
      {"PCX of 8 bits", Pcx(5, 1, 8, 1), PictureFormat::Pcx},
      {"PCX of 24 bits", Pcx(5, 1, 8, 3), PictureFormat::Pcx},
      {"PCX version 6", Pcx(6, 1, 8, 1), PictureFormat::Unknown},
      {"PCX not run-length", Pcx(5, 0, 8, 1), PictureFormat::Unknown},
      {"text", "/D+ /L=,,70\r\n", PictureFormat::Unknown},
      {"nothing", "", PictureFormat::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(SniffPictureFormat(BytesOf(c.bytes)), c.format) << c.what;
}

TEST(SniffPictureFormat, CompanionFormatsAndPcxDepth) {
  EXPECT_FALSE(IsCompanionFormat(PictureFormat::Pcx));
  EXPECT_FALSE(IsCompanionFormat(PictureFormat::Unknown));
  EXPECT_TRUE(IsCompanionFormat(PictureFormat::WebP));
  EXPECT_EQ(PcxPixelDepth(BytesOf(Pcx(5, 1, 8, 3))), 24u);
  EXPECT_EQ(PcxPixelDepth(BytesOf(Pcx(5, 1, 1, 4))), 4u);
  EXPECT_EQ(PcxPixelDepth(BytesOf(Pcx(5, 1, 8, 3).substr(0, 65))), 0u);  // the planes byte is missing
}

}  // namespace
}  // namespace miralux
