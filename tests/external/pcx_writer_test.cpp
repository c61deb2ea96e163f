// The PCX writer: run-length codes worked out from the encoding rules, the
// header and palette layout, the output buffer across its 8192-byte edge, and
// write errors that must not pass for a complete file.
#include "external/pcx_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "support/byte_text.h"
#include "support/in_scratch_directory.h"

namespace miralux {
namespace {

using testing::Bytes;

// The codes of one pixel line, collected from the buffer (no file behind it
// is needed as long as fewer than 8192 bytes come out).
std::string EncodeLine(const std::vector<uint8_t>& pixels) {
  PcxOutputBuffer output;
  PcxRunEncoder run;
  for (uint8_t v : pixels) EncodePcxPixel(run, output, v);
  EndPcxRun(run, output);
  return std::string(reinterpret_cast<const char*>(output.bytes.data()), output.fill);
}

std::vector<uint8_t> Same(int length, uint8_t value) { return std::vector<uint8_t>(length, value); }

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PcxRunEncoderTest, RunsFollowTheEncodingRules) {
  struct Case {
    const char* what;
    std::vector<uint8_t> pixels;
    std::string codes;
  };
  const Case cases[] = {
      {"40 samples of 10: 0xC0 + 40", Same(40, 10), Bytes({0xE8, 0x0A})},
      {"100 equal samples: a run of 63 and one of 37", Same(100, 7), Bytes({0xFF, 7, 0xE5, 7})},
      {"short runs of small values stay plain", {5, 5, 6}, Bytes({5, 5, 6})},
      {"three equal values are a run", {9, 9, 9}, Bytes({0xC3, 9})},
      {"a lone value with both top bits set needs a count", {0xC0}, Bytes({0xC1, 0xC0})},
      {"two of them as one run", {0xFF, 0xFF}, Bytes({0xC2, 0xFF})},
      {"just below the flag stays plain", {0xBF, 0xBF}, Bytes({0xBF, 0xBF})},
      {"exactly 63: one full run", Same(63, 1), Bytes({0xFF, 1})},
      {"64: a full run and a single value", Same(64, 1), Bytes({0xFF, 1, 1})},
      {"value changes end the run", Join(Same(4, 3), {4, 3}), Bytes({0xC4, 3, 4, 3})},
      {"an empty line writes nothing", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeLine(c.pixels), c.codes) << c.what;
}

TEST(PcxWriterTest, GreyPaletteHoldsSixtyFourLevelsThenBlack) {
  const PcxPalette256 palette = GreyPalette64();
  for (int i = 0; i < 256; ++i) {
    const int grey = i < 64 ? 4 * i : 0;
    EXPECT_EQ(palette[i].red, grey) << i;
    EXPECT_EQ(palette[i].green, grey) << i;
    EXPECT_EQ(palette[i].blue, grey) << i;
  }
}

TEST(PcxWriterTest, HeaderOfTheDefaultWindow) {
  // 40 x 24 cells of 8 x 10 samples: 320 x 240 pixels.
  const auto header = PcxHeaderBytes(320, 240);
  auto word = [&](int offset) { return header[offset] | header[offset + 1] << 8; };
  EXPECT_EQ(header[0], 0x0A);
  EXPECT_EQ(header[1], 5);
  EXPECT_EQ(header[2], 1);
  EXPECT_EQ(header[3], 8);
  EXPECT_EQ(word(4), 0);
  EXPECT_EQ(word(6), 0);
  EXPECT_EQ(word(8), 319);
  EXPECT_EQ(word(10), 239);
  EXPECT_EQ(word(12), 0);
  EXPECT_EQ(word(14), 0);
  EXPECT_EQ(header[16], 0x00);  // the built-in palette, entry 0 is 00 00 0E
  EXPECT_EQ(header[18], 0x0E);
  EXPECT_EQ(header[16 + 3 * 4], 0xF8);  // entry 4 is F8 01 2C
  EXPECT_EQ(header[16 + 3 * 15 + 1], 0x68);  // entry 15 is 00 68 1F
  EXPECT_EQ(header[64], 0);
  EXPECT_EQ(header[65], 1);
  EXPECT_EQ(word(66), 320);
  EXPECT_EQ(word(68), 0);
  for (int i = 70; i < 128; ++i) EXPECT_EQ(header[i], 0) << i;
}

class PcxWriterFileTest : public testing::InScratchDirectory {
 protected:
  void TearDown() override {
    platform::SimulateDiskSpace(-1);
    InScratchDirectory::TearDown();
  }
};

TEST_F(PcxWriterFileTest, WholeFileIsHeaderLinesMarkerAndPalette) {
  // Two lines of 3 pixels: 5 5 6 stay plain; 0xC8 needs its count (C1 C8),
  // the two 1s stay plain: 7 bytes of pixel data.
  ASSERT_TRUE(SavePcxPicture("SMALL.PCX", 3, 2, {5, 5, 6, 0xC8, 1, 1}, GreyPalette64()));
  const std::string file = scratch_.Read("SMALL.PCX");
  ASSERT_EQ(file.size(), 128u + 7 + 1 + 768);
  // The same bytes made in memory.
  EXPECT_EQ(PcxPictureBytes(3, 2, {5, 5, 6, 0xC8, 1, 1}, GreyPalette64()), file);
  EXPECT_EQ(PcxPictureBytes(3, 2, {5, 5, 6, 0xC8, 1}, GreyPalette64()), "");
  EXPECT_EQ(file.substr(0, 128),
            std::string(reinterpret_cast<const char*>(PcxHeaderBytes(3, 2).data()), 128));
  EXPECT_EQ(file.substr(128, 7), Bytes({5, 5, 6, 0xC1, 0xC8, 1, 1}));
  EXPECT_EQ(file[135], '\x0C');
  EXPECT_EQ(file.substr(136, 3), Bytes({0, 0, 0}));
  EXPECT_EQ(file.substr(136 + 3 * 63, 3), Bytes({252, 252, 252}));
  EXPECT_EQ(file.substr(136 + 3 * 64, 3), Bytes({0, 0, 0}));
}

TEST_F(PcxWriterFileTest, DataLongerThanTheBufferArrivesWhole) {
  // Alternating values never make runs: 300 x 100 plain bytes, 30000 in all,
  // which fills the 8192-byte buffer three times and leaves a remainder.
  constexpr uint16_t kWidth = 300, kLines = 100;
  std::vector<uint8_t> pixels(kWidth * kLines);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 2 ? 7 : 8);
  ASSERT_TRUE(SavePcxPicture("BIG.PCX", kWidth, kLines, pixels, GreyPalette64()));
  const std::string file = scratch_.Read("BIG.PCX");
  ASSERT_EQ(file.size(), 128u + pixels.size() + 769);
  EXPECT_EQ(file.substr(128, pixels.size()),
            std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
  EXPECT_EQ(file[128 + pixels.size()], '\x0C');
  EXPECT_EQ(PcxPictureBytes(kWidth, kLines, pixels, GreyPalette64()), file);
}

TEST_F(PcxWriterFileTest, FinishNotesTheFileSize) {
  PcxWriter writer;
  ASSERT_TRUE(CreatePcxWriter(writer, "SIZE.PCX"));
  const std::vector<uint8_t> line(40, 10);
  WritePcxLine(writer, line.data(), line.size());
  ASSERT_TRUE(FinishPcxWriter(writer, 40, 1, GreyPalette64()));
  EXPECT_EQ(writer.size, 128 + 2 + 769);
  EXPECT_EQ(scratch_.Read("SIZE.PCX").size(), 899u);
}

TEST_F(PcxWriterFileTest, AFailedWriteFailsTheFinishAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    int64_t space;       // bytes the disk takes
    std::size_t pixels;  // of alternating values: one byte each
    bool failed_while_encoding;
  };
  const Case cases[] = {
      {"the palette and header at the end", 500, 100, false},
      {"the buffer going out while encoding", 100, 20000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_.Write("OLD.PCX", "the old picture");
    std::vector<uint8_t> pixels(c.pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 2);
    platform::SimulateDiskSpace(c.space);
    PcxWriter writer;
    ASSERT_TRUE(CreatePcxWriter(writer, "OLD.PCX"));
    WritePcxLine(writer, pixels.data(), pixels.size());
    EXPECT_EQ(writer.output.write_failed, c.failed_while_encoding);
    EXPECT_FALSE(FinishPcxWriter(writer, static_cast<uint16_t>(c.pixels), 1, GreyPalette64()));
    EXPECT_EQ(writer.replacement.error_number, ENOSPC);
    platform::SimulateDiskSpace(-1);
    EXPECT_EQ(scratch_.Read("OLD.PCX"), "the old picture");
    EXPECT_EQ(Entries(), std::vector<std::string>{"OLD.PCX"});
  }
}

TEST(PcxWriterErrorTest, ACreationThatFailsSaysWhy) {
  PcxWriter writer;
  platform::FileError error = platform::FileError::None;
  EXPECT_FALSE(CreatePcxWriter(writer, "/nonexistent-directory/X.PCX", &error));
  EXPECT_EQ(error, platform::FileError::InvalidPath);
}

}  // namespace
}  // namespace miralux
