// The run decoder and the sample layout: bytes written by hand where the
// exact bytes are the point.
#include <gtest/gtest.h>

#include "pcx_bytes.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::Layout;
using testing::PcxHeader;
using Line = std::vector<uint8_t>;

// Opens a picture made of `header` and `data` (and `tail`), rewound to its
// image data, delivering colour indices.
class Picture {
 public:
  enum Delivers { kColourIndices, kLuminances };

  Picture(const testing::PcxHeaderFields& header, const std::string& data, const std::string& tail = "",
          Delivers delivers = kColourIndices) {
    dir_.Write("PIC.PCX", PcxHeader(header) + data + tail);
    opened_ = OpenPcx(dir_.File("PIC.PCX"), reader_);
    if (delivers == kColourIndices) testing::UseIdentityLuminance(reader_);
    sampling_ = testing::WholePicture(reader_.image);
    SkipToFirstRow(reader_, sampling_);
  }
  ~Picture() { ClosePcx(reader_); }

  bool opened() const { return opened_; }
  PcxReader& reader() { return reader_; }
  Sampling& sampling() { return sampling_; }
  Line NextLine() { return testing::ReadLine(reader_, sampling_); }
  std::vector<int> NextBytes(int count) {
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(NextPcxByte(reader_));
    return bytes;
  }

 private:
  testing::ScratchDir dir_;
  PcxReader reader_;
  Sampling sampling_;
  bool opened_ = false;
};

// --- NextPcxByte -------------------------------------------------------------

TEST(NextPcxByte, DecodesLiteralsAndRuns) {
  // 0x05 literal; 0xC3 0x07: three 7s; 0xC1 0xC9: one 0xC9; 0xBF literal.
  Picture picture(Layout(8, 1, 4, 1, 4), Bytes({0x05, 0xC3, 0x07, 0xC1, 0xC9, 0xBF}),
                  testing::BlackPalette256());
  ASSERT_TRUE(picture.opened());
  EXPECT_EQ(picture.NextBytes(6), (std::vector<int>{0x05, 0x07, 0x07, 0x07, 0xC9, 0xBF}));
}

TEST(NextPcxByte, SkipsACountOfZeroAndReadsTheNextByteAsANewCode) {
  // 0xC0 repeats nothing; the 0x05 after it is a literal, and after two more
  // 0xC0 bytes 0xC2 0x09 is a run.
  Picture picture(Layout(8, 1, 4, 1, 4), Bytes({0xC0, 0x05, 0xC0, 0xC0, 0xC2, 0x09, 0x01}),
                  testing::BlackPalette256());
  EXPECT_EQ(picture.NextBytes(4), (std::vector<int>{0x05, 0x09, 0x09, 0x01}));
}

TEST(NextPcxByte, ARunGoesOnAcrossARefillOfTheBuffer) {
  // The image data starts at byte 128 of the file; the first kRunBufferSize
  // bytes of it fill the buffer, whose last byte is the count 0xC3. Its
  // value 0x44 comes with the next refill.
  std::string data(kRunBufferSize - 1, '\x11');
  data += Bytes({0xC3, 0x44, 0x22});
  Picture picture(Layout(8, 1, 4, 1, 4), data, testing::BlackPalette256());
  for (uint32_t i = 0; i < kRunBufferSize - 1; ++i) ASSERT_EQ(NextPcxByte(picture.reader()), 0x11) << i;
  EXPECT_EQ(picture.NextBytes(4), (std::vector<int>{0x44, 0x44, 0x44, 0x22}));
}

TEST(NextPcxByte, GivesZerosOnceTheFileIsExhausted) {
  // A 16-colour file cut after a run count: the value is missing.
  Picture picture(Layout(4, 1, 4, 1, 2), Bytes({0x07, 0x31, 0xC5}));
  EXPECT_EQ(picture.NextBytes(8), (std::vector<int>{0x07, 0x31, 0, 0, 0, 0, 0, 0}));
}

// --- the sample layout of every accepted organisation --------------------------

struct LayoutCase {
  const char* what;
  uint8_t bits;
  uint8_t planes;
  uint16_t width;
  uint16_t bytes_per_line;
  std::string data;        // two picture lines
  Line row0, row1;         // their colour indices
};

// Worked by hand: samples most significant bits first; plane p holds bits
// p x bits and up of the colour index; a line is bytes-per-line bytes per plane.
std::vector<LayoutCase> LayoutCases() {
  return {
      {"1 bit, 1 plane", 1, 1, 10, 2,
       // 1011 0001 | 10 pad 000000 ; 0100 1110 | 01 pad 111111
       Bytes({0xB1, 0x80, 0x4E, 0x7F}),
       {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 1, 0, 0, 1}},
      {"2 bits, 1 plane", 2, 1, 5, 2,
       // 11 00 10 01 (0xC9, sent as a run of one) | 10 pad ; 01 10 11 00 | 01 pad
       Bytes({0xC1, 0xC9, 0x80, 0x6C, 0x7F}),
       {3, 0, 2, 1, 2}, {1, 2, 3, 0, 1}},
      {"4 bits, 1 plane", 4, 1, 3, 2,
       Bytes({0xA5, 0xC1, 0xF0, 0x3C, 0x0F}),
       {0xA, 0x5, 0xF}, {0x3, 0xC, 0x0}},
      {"8 bits, 1 plane", 8, 1, 3, 4,
       // the fourth byte of each line is padding
       Bytes({0x12, 0xC1, 0xFE, 0x00, 0x77, 0x01, 0x02, 0x03, 0xC1, 0xC5}),
       {0x12, 0xFE, 0x00}, {0x01, 0x02, 0x03}},
      {"1 bit, 2 planes", 1, 2, 4, 1,
       // plane 0: 0101, plane 1: 0011 ; plane 0: 1010, plane 1: 1100
       Bytes({0x50, 0x30, 0xA0, 0xC1, 0xC0}),
       {0, 1, 2, 3}, {3, 2, 1, 0}},
      {"2 bits, 2 planes", 2, 2, 4, 1,
       // plane 0: 00 01 10 11, plane 1: 01 10 11 00 ; both planes 11 00 01 10,
       // one run crossing from plane 0 into plane 1
       Bytes({0x1B, 0x6C, 0xC2, 0xC6}),
       {0x4, 0x9, 0xE, 0x3}, {0xF, 0x0, 0x5, 0xA}},
      {"4 bits, 2 planes", 4, 2, 2, 1,
       // plane 0: low nibbles A 3, plane 1: high nibbles 5 C ; F 1, F 0
       Bytes({0xA3, 0x5C, 0xC1, 0xF1, 0xC1, 0xF0}),
       {0x5A, 0xC3}, {0xFF, 0x01}},
      {"1 bit, 4 planes", 1, 4, 3, 1,
       // 9 = 1001, 6 = 0110, F = 1111: planes 0..3 are 101, 011, 011, 101 ;
       // 0, 8, 1: planes 001, 000, 000, 010
       Bytes({0xA0, 0x60, 0x60, 0xA0, 0x20, 0x00, 0x00, 0x40}),
       {0x9, 0x6, 0xF}, {0x0, 0x8, 0x1}},
      {"2 bits, 4 planes", 2, 4, 2, 1,
       // E4 = 11 10 01 00, 1B = 00 01 10 11: planes 0..3 are (0,3) (1,2) (2,1) (3,0) ;
       // 00 and FF: every plane (0,3), one run of four
       Bytes({0x30, 0x60, 0x90, 0xC1, 0xC0, 0xC4, 0x30}),
       {0xE4, 0x1B}, {0x00, 0xFF}},
      {"1 bit, 8 planes", 1, 8, 2, 1,
       // 81 and 7E: plane 0 and 7 are 10, planes 1..6 are 01 ; then sixteen 0 bits
       Bytes({0x80, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x80, 0xC8, 0x00}),
       {0x81, 0x7E}, {0x00, 0x00}},
  };
}

TEST(ReadSourceLine, DecodesEveryAcceptedLayout) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.what);
    const bool has_palette = c.bits * c.planes == 8;
    Picture picture(Layout(c.bits, c.planes, c.width, 2, c.bytes_per_line), c.data,
                    has_palette ? testing::BlackPalette256() : "");
    ASSERT_TRUE(picture.opened());
    EXPECT_EQ(picture.NextLine(), c.row0);
    EXPECT_EQ(picture.NextLine(), c.row1);
    EXPECT_EQ(picture.sampling().decoded_rows, 2u);
  }
}

TEST(ReadSourceLine, ARunCrossingALineEndGoesOnIntoTheNextLine) {
  // Six 0x10 for a line of four: the next line starts with the last two.
  Picture picture(Layout(8, 1, 4, 2, 4), Bytes({0xC6, 0x10, 0x20, 0x30}), testing::BlackPalette256());
  EXPECT_EQ(picture.NextLine(), (Line{0x10, 0x10, 0x10, 0x10}));
  EXPECT_EQ(picture.NextLine(), (Line{0x10, 0x10, 0x20, 0x30}));
}

TEST(ReadSourceLine, KeepsOnlyTheColumnsOfTheSourceRectangle) {
  // 2 bits, width 7 in 2 bytes (one padding sample): columns 2 to 5 of each line.
  // Line 0: 0 1 2 3 | 3 2 1 pad (0xE4, sent as a run of one) ;
  // line 1: 3 3 0 0 (0xF0, a run of one) | 1 1 2 pad.
  Picture picture(Layout(2, 1, 7, 2, 2), Bytes({0x1B, 0xC1, 0xE4, 0xC1, 0xF0, 0x58}));
  picture.sampling().source_rect = SourceRect{2, 0, 4, 2};
  EXPECT_EQ(picture.NextLine(), (Line{2, 3, 3, 2}));
  EXPECT_EQ(picture.NextLine(), (Line{0, 0, 1, 1}));
}

TEST(ReadSourceLine, RowsPastTheSourceRectangleAreColourZeroAndReadNothing) {
  // A 16-colour picture of version 3: the built-in palette gives colour 0 the
  // luminance 1, colour 9 109 and colour 13 140.
  testing::PcxHeaderFields header = Layout(4, 1, 2, 3, 1);
  header.version = 3;
  Picture picture(header, Bytes({0x9D, 0x9D, 0x9D}), "", Picture::kLuminances);
  picture.sampling().source_rect.height = 2;
  EXPECT_EQ(picture.NextLine(), (Line{109, 140}));
  EXPECT_EQ(picture.NextLine(), (Line{109, 140}));
  const uint32_t position = picture.reader().decoder.position;
  EXPECT_EQ(picture.NextLine(), (Line{1, 1}));
  EXPECT_EQ(picture.NextLine(), (Line{1, 1}));
  EXPECT_EQ(picture.reader().decoder.position, position);
  EXPECT_EQ(picture.sampling().decoded_rows, 4u);
}

TEST(ReadSourceLine, AShortLineInTheHeaderRunsOnIntoTheFollowingData) {
  // 8 bits, width 6 but 2 bytes per line: each line takes the six samples it
  // needs from the stream and skips nothing.
  const std::string data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  {
    Picture picture(Layout(8, 1, 6, 2, 2), data, testing::BlackPalette256());
    EXPECT_EQ(picture.NextLine(), (Line{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(picture.NextLine(), (Line{7, 8, 9, 10, 11, 12}));
  }
  {
    // Columns 1 to 4: one sample skipped, four taken, nothing skipped after.
    Picture picture(Layout(8, 1, 6, 2, 2), data, testing::BlackPalette256());
    picture.sampling().source_rect = SourceRect{1, 0, 4, 2};
    EXPECT_EQ(picture.NextLine(), (Line{2, 3, 4, 5}));
    EXPECT_EQ(picture.NextLine(), (Line{7, 8, 9, 10}));
  }
  {
    // A line skipped above the rectangle is the header's two bytes.
    Picture picture(Layout(8, 1, 6, 3, 2), data, testing::BlackPalette256());
    picture.sampling().source_rect = SourceRect{1, 1, 4, 2};
    platform::ConsoleCapture console;
    SkipToFirstRow(picture.reader(), picture.sampling());
    EXPECT_EQ(picture.NextLine(), (Line{4, 5, 6, 7}));
  }
  {
    // No bytes per line at all.
    Picture picture(Layout(1, 1, 12, 2, 0), Bytes({0xB0, 0x0F}));
    EXPECT_EQ(picture.reader().image.samples_per_line, 0u);
    EXPECT_EQ(picture.NextLine(), (Line{1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
}

TEST(ReadSourceLine, ALineOf8192BytesIsSkippedWhole) {
  // 8 bits, 8192 bytes per line, width 10: the second line begins after all
  // 8192 bytes of the first. 8182 zeros as 129 runs of 63 and one of 55.
  std::string data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (int i = 0; i < 129; ++i) data += Bytes({0xFF, 0x00});
  data += Bytes({0xF7, 0x00});
  data += Bytes({11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  Picture picture(Layout(8, 1, 10, 2, 8192), data, testing::BlackPalette256());
  EXPECT_EQ(picture.NextLine(), (Line{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(picture.NextLine(), (Line{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

TEST(ReadSourceLine, ATruncatedFileDecodesToTheEndWithoutError) {
  Picture picture(Layout(4, 1, 4, 3, 2), Bytes({0x12, 0x34, 0x56}));
  EXPECT_EQ(picture.NextLine(), (Line{1, 2, 3, 4}));
  EXPECT_EQ(picture.NextLine(), (Line{5, 6, 0, 0}));
  EXPECT_EQ(picture.NextLine(), (Line{0, 0, 0, 0}));
}

// --- SkipToFirstRow -------------------------------------------------------------

// An 8-bit picture of `height` lines of two pixels, line r being (r, r).
std::string CountingLines(int height) {
  std::string data;
  for (int r = 0; r < height; ++r) data += Bytes({r, r});
  return data;
}

TEST(SkipToFirstRow, SkipsTheRowsAboveTheRectangleWithASpinnerEvery32Rows) {
  const std::string label = "Recherche du début de l'image ...  ";
  const std::string cleared = "\r" + std::string(79, ' ') + "\r";
  struct Case {
    uint16_t first_row;
    std::string spinner;
  };
  for (const Case& c : {Case{1, "\b-"}, Case{32, "\b-"}, Case{33, "\b-\b\\"},
                        Case{65, "\b-\b\\\b|"}, Case{129, "\b-\b\\\b|\b/\b-"}}) {
    SCOPED_TRACE(c.first_row);
    Picture picture(Layout(8, 1, 2, 150, 2), CountingLines(150), testing::BlackPalette256());
    picture.sampling().source_rect.y = c.first_row;
    platform::ConsoleCapture console;
    SkipToFirstRow(picture.reader(), picture.sampling());
    EXPECT_EQ(console.Text(), label + c.spinner + cleared);
    EXPECT_EQ(picture.NextLine(), (Line{static_cast<uint8_t>(c.first_row), static_cast<uint8_t>(c.first_row)}));
  }
}

TEST(SkipToFirstRow, RewindsSilentlyWhenTheRectangleStartsAtTheTop) {
  // OpenPcx left the file at its end, after the 256-colour palette; and a
  // line was already read.
  Picture picture(Layout(8, 1, 2, 3, 2), CountingLines(3), testing::BlackPalette256());
  picture.NextLine();
  platform::ConsoleCapture console;
  SkipToFirstRow(picture.reader(), picture.sampling());
  EXPECT_EQ(console.Text(), "");
  picture.sampling().decoded_rows = 0;
  EXPECT_EQ(picture.NextLine(), (Line{0, 0}));
  EXPECT_EQ(picture.NextLine(), (Line{1, 1}));
}

}  // namespace
}  // namespace miralux
