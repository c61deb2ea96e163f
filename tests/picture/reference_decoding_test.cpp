// The reader and the averaging against plain references written here, one
// byte, one sample and one piece at a time, straight from the rules: over the
// PCX pictures of tests/picture/data and over random data of every accepted
// layout, with counts of 0, runs across line and plane ends, short lines,
// truncated files, source rectangles of every shape, and luminance tables
// that change between lines, the 8-bit luminances looked up after the
// decoding and within it; and the decoding of whole windows of raw data,
// every way the CPU has, the bytes as they are and translated, over data of
// short runs as photographs have them.
#include <gtest/gtest.h>

#include <random>

#include "pcx_bytes.h"
#include "picture/pcx_reader.h"
#include "picture/run_decoder.h"
#include "picture/resampling.h"
#include "platform/console.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using Line = std::vector<uint8_t>;
constexpr int64_t kOne = 65536;

// --- the references ---------------------------------------------------------

// The run-length code one raw byte at a time; 0 once the data is used up.
class ReferenceBytes {
 public:
  explicit ReferenceBytes(std::string data) : data_(std::move(data)) {}
  uint8_t Next() {
    if (repetitions_ > 0) {
      --repetitions_;
      return value_;
    }
    for (;;) {
      if (position_ >= data_.size()) return 0;
      const auto code = static_cast<uint8_t>(data_[position_++]);
      if ((code & 0xC0) != 0xC0) return value_ = code;
      if ((code & 0x3F) == 0) continue;  // a count of 0: the next byte is a new code
      if (position_ >= data_.size()) return 0;
      value_ = static_cast<uint8_t>(data_[position_++]);
      repetitions_ = static_cast<uint8_t>((code & 0x3F) - 1);
      return value_;
    }
  }

 private:
  std::string data_;
  std::size_t position_ = 0;
  uint8_t value_ = 0;
  uint8_t repetitions_ = 0;
};

// The sample layout: a fresh byte whenever a sample starts at bit 0.
class ReferenceSamples {
 public:
  ReferenceSamples(ReferenceBytes& bytes, unsigned bits) : bytes_(bytes), bits_(bits) {}
  uint8_t Take() {
    if (bit_ == 0) byte_ = bytes_.Next();
    const auto sample = static_cast<uint8_t>(byte_ >> (8 - bits_ - bit_) & ((1u << bits_) - 1));
    bit_ = (bit_ + bits_) % 8;
    return sample;
  }
  void Skip(int64_t count) {
    for (int64_t i = 0; i < count; ++i) Take();
  }

 private:
  ReferenceBytes& bytes_;
  unsigned bits_;
  uint8_t byte_ = 0;
  unsigned bit_ = 0;
};

// One picture line as luminances: for each plane, skip x samples, OR the
// width samples into place, skip what is left of the plane line.
Line ReferenceLine(ReferenceBytes& bytes, const PcxImage& image, const SourceRect& rect, uint32_t row) {
  Line line(static_cast<std::size_t>(std::max(rect.width, 0)), 0);
  if (row < static_cast<uint32_t>(std::max(rect.height, 0))) {
    for (unsigned plane = 0; plane < image.planes; ++plane) {
      ReferenceSamples samples(bytes, image.bits_per_pixel);
      samples.Skip(rect.x);
      for (uint8_t& pixel : line) pixel = static_cast<uint8_t>(pixel | samples.Take() << (plane * image.bits_per_pixel));
      samples.Skip(int64_t{image.samples_per_line} - rect.x - rect.width);
    }
  }
  for (uint8_t& pixel : line) pixel = image.luminance_table[pixel];
  return line;
}

// Area averages down a picture given as its lines, one piece at a time.
class ReferenceAverager {
 public:
  explicit ReferenceAverager(std::vector<Line> lines) : lines_(std::move(lines)) {}
  Line Average(int64_t step) {
    const std::size_t width = lines_.front().size();
    std::vector<int64_t> sums(width, 0);
    int64_t taken = 0;
    do {
      const auto row = static_cast<std::size_t>(position_ >> 16);
      const int64_t fraction = position_ & (kOne - 1);
      int64_t piece = fraction != 0 ? kOne - fraction : std::min(step, kOne);
      if (taken + piece > step) piece = step - taken;
      for (std::size_t k = 0; k < width; ++k) sums[k] += lines_[std::min(row, lines_.size() - 1)][k] * piece;
      taken += piece;
      position_ += piece;
    } while (taken < step);
    Line averaged(width);
    for (std::size_t k = 0; k < width; ++k) averaged[k] = static_cast<uint8_t>(sums[k] / taken);
    return averaged;
  }

 private:
  std::vector<Line> lines_;  // the last one stands for every line after it
  int64_t position_ = 0;
};

Line ReferenceResample(const Line& source, std::size_t samples, int64_t step) {
  Line destination(samples);
  int64_t position = 0;
  for (uint8_t& sample : destination) {
    int64_t sum = 0, taken = 0;
    do {
      const int64_t fraction = position & (kOne - 1);
      int64_t piece = fraction != 0 ? kOne - fraction : std::min(step, kOne);
      if (taken + piece > step) piece = step - taken;
      sum += source[std::min<std::size_t>(static_cast<std::size_t>(position >> 16), source.size() - 1)] * piece;
      taken += piece;
      position += piece;
    } while (taken < step);
    sample = static_cast<uint8_t>(sum / taken);
  }
  return destination;
}

// --- random pictures ----------------------------------------------------------

struct Organisation {
  uint8_t bits;
  uint8_t planes;
};
constexpr Organisation kOrganisations[] = {{1, 1}, {1, 2}, {1, 4}, {1, 8}, {2, 1},
                                           {2, 2}, {2, 4}, {4, 1}, {4, 2}, {8, 1}};

// Raw image data: literals (`literals` in 10 of the codes, half by default),
// runs of every length (0 included) of any value, and counts of 0, so that
// runs cross line and plane ends.
std::string RandomData(std::mt19937& random, std::size_t length, int literals = 5) {
  std::string data;
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), literal(0, 0xBF), count(0, 63);
  while (data.size() < length) {
    const int k = kind(random);
    if (k < literals) {
      data.push_back(static_cast<char>(literal(random)));
    } else if (k < 9) {
      data.push_back(static_cast<char>(0xC0 | (k % 2 == 0 ? count(random) : 1)));  // often a run of one
      data.push_back(static_cast<char>(byte(random)));
    } else {
      data.push_back(static_cast<char>(0xC0));  // a count of 0 on its own
    }
  }
  return data;
}

// Raw image data as a photograph gives it: literals (`literals` in 10 of
// the codes), runs of one or two bytes of any value (0xC0 and above among
// them), now and then a count of 0, and with `longer` a run of up to 63
// once in a while.
std::string ShortRunData(std::mt19937& random, std::size_t length, int literals, bool longer) {
  std::string data;
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), literal(0, 0xBF), rare(0, 199), count(3, 63);
  while (data.size() < length) {
    if (kind(random) < literals) {
      data.push_back(static_cast<char>(literal(random)));
      continue;
    }
    const int r = rare(random);
    if (r == 0) {
      data.push_back(static_cast<char>(0xC0));
      continue;
    }
    data.push_back(static_cast<char>(0xC0 | (longer && r == 1 ? count(random) : 1 + r % 2)));
    data.push_back(static_cast<char>(byte(random)));
  }
  return data;
}

void RandomLuminances(std::mt19937& random, LuminanceTable& table) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& entry : table) entry = static_cast<uint8_t>(byte(random));
}

// Every way of decoding windows this CPU has.
std::vector<WindowDecoding> Decodings() {
  std::vector<WindowDecoding> decodings = {WindowDecoding::kByCount};
  if (CanPackShortRuns()) decodings.push_back(WindowDecoding::kShortRunsPacked);
  if (CanCompressShortRuns()) decodings.push_back(WindowDecoding::kShortRunsCompressed);
  return decodings;
}

// Whether 8-bit lines are translated in the decoder: both where the CPU can.
std::vector<bool> TranslationsInDecoder() {
  if (CanCompressShortRuns()) return {false, true};
  return {false};
}

// A picture of random data on disk, opened and rewound.
struct RandomPicture {
  testing::ScratchDir dir;
  PcxReader reader;
  std::string data;  // everything after the header

  RandomPicture(std::mt19937& random, Organisation organisation, uint16_t width, uint16_t height,
                uint16_t bytes_per_line, std::size_t data_length, int literals = 5) {
    // What follows the header, the 256-colour palette included: the reader
    // takes it for image data once the picture's own runs out.
    const bool palette = organisation.bits * organisation.planes == 8;
    data = RandomData(random, data_length, literals) + (palette ? testing::BlackPalette256() : "");
    dir.Write("RND.PCX", testing::PcxHeader(testing::Layout(organisation.bits, organisation.planes, width, height,
                                                           bytes_per_line)) +
                             data);
    EXPECT_TRUE(OpenPcx(dir.File("RND.PCX"), reader));
    RandomLuminances(random, reader.image.luminance_table);
    // Half the pictures with their 8-bit luminances looked up in the
    // decoder, where the CPU can.
    reader.translate_in_decoder = CanCompressShortRuns() && data_length % 2 == 0;
  }
  ~RandomPicture() { ClosePcx(reader); }
};

// Compares every line of `picture` read through `rect` with the reference,
// the luminance table changing now and then, and the bytes after the lines.
void ExpectLinesAsTheReference(std::mt19937& random, PcxReader& reader, const std::string& data,
                               const SourceRect& rect, uint32_t lines) {
  Sampling sampling;
  sampling.source_rect = rect;
  platform::ConsoleCapture console;
  SkipToFirstRow(reader, sampling);
  ReferenceBytes reference(data);
  for (uint32_t r = 0; r < rect.y; ++r) ReferenceLine(reference, reader.image, SourceRect{0, 0, 0, 1}, 0);
  for (uint32_t r = 0; r < lines; ++r) {
    if (r % 5 == 3) RandomLuminances(random, reader.image.luminance_table);
    const Line expected = ReferenceLine(reference, reader.image, rect, r);
    ReadSourceLine(reader, sampling);
    ASSERT_EQ(sampling.source_line, expected) << "line " << r;
  }
  std::vector<int> after, expected_after;
  for (int i = 0; i < 70; ++i) {
    after.push_back(NextPcxByte(reader));
    expected_after.push_back(reference.Next());
  }
  EXPECT_EQ(after, expected_after);
}

TEST(ReferenceDecoding, RandomDataOfEveryLayoutDecodesAsTheReference) {
  std::mt19937 random(1234);
  for (const Organisation& organisation : kOrganisations) {
    for (int trial = 0; trial < 12; ++trial) {
      std::uniform_int_distribution<int> widths(1, 90), heights(1, 12);
      const auto width = static_cast<uint16_t>(widths(random));
      const auto height = static_cast<uint16_t>(heights(random));
      const int full = (width * organisation.bits + 7) / 8;
      // Lines as wide as the picture, padded, short, and empty.
      const int bytes_per_line = trial % 4 == 0 ? full + trial % 3 : trial % 4 == 1 ? full / 2 : trial % 4 == 2 ? full : 0;
      // Data for every line, for some of them (truncated), or long enough to
      // refill the buffer several times.
      const std::size_t whole = static_cast<std::size_t>(std::max(full, 1) * organisation.planes * height * 2);
      const std::size_t length = trial % 3 == 0 ? whole / 3 : trial % 3 == 1 ? whole : 20000;
      RandomPicture picture(random, organisation, width, height, static_cast<uint16_t>(bytes_per_line), length);
      std::uniform_int_distribution<int> xs(0, width - 1);
      const auto x = static_cast<uint16_t>(xs(random));
      std::uniform_int_distribution<int> ws(0, width - x);
      const SourceRect rect{x, static_cast<uint16_t>(trial % 2 == 0 ? 0 : height / 3), ws(random),
                            trial % 5 == 0 ? height / 2 : height};
      SCOPED_TRACE(::testing::Message() << int{organisation.bits} << " bits, " << int{organisation.planes}
                                        << " planes, width " << width << ", bytes per line " << bytes_per_line
                                        << ", rect " << rect.x << "," << rect.y << "," << rect.width << ","
                                        << rect.height << ", data " << length);
      ExpectLinesAsTheReference(random, picture.reader, picture.data, rect, height + 2u);
    }
  }
}

TEST(ReferenceDecoding, WideLinesOfMostlyLiteralsCrossTheEndsOfTheBuffer) {
  // Lines of up to 3000 bytes over three buffers of raw bytes and more:
  // every layout refills the buffer several times, codes falling on its
  // last byte.
  std::mt19937 random(4321);
  for (const Organisation& organisation : kOrganisations) {
    for (int trial = 0; trial < 3; ++trial) {
      std::uniform_int_distribution<int> widths(200, 3000);
      const auto width = static_cast<uint16_t>(widths(random));
      const int bytes_per_line = (width * organisation.bits + 7) / 8 + trial;
      const auto height =
          static_cast<uint16_t>((3 * kRunBufferSize + 10000) / (bytes_per_line * organisation.planes) + 2);
      RandomPicture picture(random, organisation, width, height, static_cast<uint16_t>(bytes_per_line),
                            static_cast<std::size_t>(bytes_per_line * organisation.planes) * height, 8 + trial % 2);
      const SourceRect rect{static_cast<uint16_t>(trial * 37 % width), 0, width / (trial + 1), height};
      SCOPED_TRACE(::testing::Message() << int{organisation.bits} << " bits, " << int{organisation.planes}
                                        << " planes, width " << width << ", rect x " << rect.x);
      ExpectLinesAsTheReference(random, picture.reader, picture.data, rect, height);
    }
  }
}

TEST(ReferenceDecoding, WholeWindowsDecodeAsTheReferenceEveryWay) {
  // Data of short runs (with and without a longer one now and then) and of
  // every share of literals, decoded in pieces of every size: whole windows
  // count by count, packed or compressed, the bytes as they are or through
  // a table, the bytes between them one by one, across several refills of
  // the buffer. The room given is the piece and the slack, no more.
  std::mt19937 random(31);
  for (const WindowDecoding decoding : Decodings()) {
    for (int literals = 0; literals <= 10; literals += 2) {
      for (const bool longer : {false, true}) {
        const bool translated = (literals / 2 + longer) % 2 == 1;
        SCOPED_TRACE(::testing::Message() << "decoding " << int(decoding) << ", literals " << literals
                                          << ", longer runs " << longer << ", translated " << translated);
        testing::ScratchDir dir;
        const std::string data = ShortRunData(random, 2 * kRunBufferSize + 3000, literals, longer);
        dir.Write("RAW", data);
        platform::DosFile file;
        ASSERT_TRUE(platform::OpenFile(dir.File("RAW"), file));
        RunDecoder decoder;
        ResetRunDecoder(decoder);
        ReferenceBytes reference(data);
        ByteTranslation table{};
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(translated ? i * 7 + 3 : i);
        std::uniform_int_distribution<std::size_t> pieces(1, 5000);
        std::size_t decoded = 0;
        while (decoded < data.size() * 3 / 2) {  // on past the end of the data
          const std::size_t piece = pieces(random);
          std::vector<uint8_t> out(piece + kDecodeSlack);
          std::size_t done = 0;
          while (done < piece) {
            if (decoder.repetitions == 0) {
              done += DecodeCodeWindows(decoder, out.data() + done, piece - done, decoding,
                                        translated ? &table : nullptr);
            }
            if (done < piece) out[done++] = table[NextPcxByte(file, decoder)];
          }
          for (std::size_t i = 0; i < piece; ++i) {
            ASSERT_EQ(out[i], table[reference.Next()]) << "byte " << decoded + i;
          }
          decoded += piece;
        }
        platform::CloseFile(file);
      }
    }
  }
}

TEST(ReferenceDecoding, DecodedPiecesWithoutRoomToSpareAreTheReference) {
  // DecodePcxBytes into vectors of exactly the piece (and, for the form
  // with room, of the piece and the slack), every piece size from one byte
  // to several windows, over data of short runs and of runs of every
  // length, and DecodeTranslatedPcxBytes through a table every way the CPU
  // decodes windows; the sanitizer build catches a write past the room.
  std::mt19937 random(12);
  const std::vector<WindowDecoding> decodings = Decodings();
  ByteTranslation table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - i * 3);
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    testing::ScratchDir dir;
    const std::string data = kind < 2 ? ShortRunData(random, kRunBufferSize + 5000, 3 + 3 * kind, true)
                                      : RandomData(random, kRunBufferSize + 5000, 4 + 4 * (kind - 2));
    dir.Write("RAW", data);
    platform::DosFile file;
    ASSERT_TRUE(platform::OpenFile(dir.File("RAW"), file));
    RunDecoder decoder;
    ResetRunDecoder(decoder);
    ReferenceBytes reference(data);
    std::uniform_int_distribution<std::size_t> pieces(1, 700);
    for (std::size_t decoded = 0, call = 0; decoded < data.size() + 2000; ++call) {
      const std::size_t piece = call % 7 == 0 ? 1 : pieces(random);
      const int form = static_cast<int>(call % 3);  // exact, with room, translated with room
      std::vector<uint8_t> out(piece + (form != 0 ? kDecodeSlack : 0));
      if (form == 2) {
        DecodeTranslatedPcxBytes(file, decoder, out.data(), piece, out.size(), table,
                                 decodings[call / 3 % decodings.size()]);
      } else if (form == 1) {
        DecodePcxBytes(file, decoder, out.data(), piece, out.size());
      } else {
        DecodePcxBytes(file, decoder, out.data(), piece);
      }
      for (std::size_t i = 0; i < piece; ++i) {
        const uint8_t expected = reference.Next();
        ASSERT_EQ(out[i], form == 2 ? table[expected] : expected) << "byte " << decoded + i << ", form " << form;
      }
      decoded += piece;
    }
    platform::CloseFile(file);
  }
}

TEST(ReferenceDecoding, PhotographLinesDecodeAsTheReference) {
  // Lines of short runs as wide as a photograph's, through ReadSourceLine:
  // the 8-bit layout and the planes of the others, over several buffers (an
  // 8-bit picture this large looks its luminances up two pixels at a time,
  // or in the decoder). Data of long runs as well (-1 below), where 8-bit
  // lines that come mostly from runs make the next line be decoded run by
  // run when the luminances are looked up after the decoding.
  std::mt19937 random(8);
  for (const Organisation& organisation : {Organisation{8, 1}, Organisation{1, 4}, Organisation{2, 1}}) {
    for (const int literals : {0, 6, 9, -1}) {
      for (const bool in_decoder : TranslationsInDecoder()) {
        const uint16_t width = 4000;
        const int bytes_per_line = (width * organisation.bits + 7) / 8;
        const auto height = static_cast<uint16_t>(
            organisation.bits == 8 ? 70 : 3 * kRunBufferSize / (bytes_per_line * organisation.planes) + 2);
        testing::ScratchDir dir;
        const bool palette = organisation.bits * organisation.planes == 8;
        const std::size_t length = std::size_t{3} * kRunBufferSize;
        const std::string data = (literals < 0 ? RandomData(random, length, 3)
                                               : ShortRunData(random, length, literals, literals == 6)) +
                                 (palette ? testing::BlackPalette256() : "");
        dir.Write("PHOTO.PCX", testing::PcxHeader(testing::Layout(organisation.bits, organisation.planes, width,
                                                                  height, static_cast<uint16_t>(bytes_per_line))) +
                                   data);
        PcxReader reader;
        ASSERT_TRUE(OpenPcx(dir.File("PHOTO.PCX"), reader));
        reader.translate_in_decoder = in_decoder;
        RandomLuminances(random, reader.image.luminance_table);
        SCOPED_TRACE(::testing::Message() << int{organisation.bits} << " bits, " << int{organisation.planes}
                                          << " planes, literals " << literals << ", in the decoder " << in_decoder);
        ExpectLinesAsTheReference(random, reader, data, SourceRect{0, 0, width, height}, height);
        ExpectLinesAsTheReference(random, reader, data, SourceRect{17, 3, width - 40, height - 3}, height - 3u);
        ClosePcx(reader);
      }
    }
  }
}

TEST(ReferenceDecoding, ThePicturesOfOtherWritersDecodeAsTheReference) {
  std::mt19937 random(99);
  for (const char* name : {"two_1bit_1plane.pcx", "four_1bit_2planes.pcx", "four_2bit_1plane.pcx",
                           "sixteen_1bit_4planes.pcx", "sixteen_4bit_1plane.pcx", "colours_8bit_netpbm.pcx",
                           "colours_8bit_magick.pcx"}) {
    SCOPED_TRACE(name);
    const std::string file = testing::ReadWholeFile(testing::DataFile(name));
    ASSERT_GT(file.size(), 128u);
    PcxReader reader;
    ASSERT_TRUE(OpenPcx(testing::DataFile(name), reader));
    const PcxImage image = reader.image;
    for (const SourceRect& rect : {SourceRect{0, 0, image.width, image.height}, SourceRect{3, 1, image.width - 5, 3},
                                   SourceRect{1, 2, 1, image.height}}) {
      ExpectLinesAsTheReference(random, reader, file.substr(128), rect, image.height);
    }
    ClosePcx(reader);
  }
}

TEST(ReferenceDecoding, AveragesAndResamplesAsTheReference) {
  // Pictures of every layout, some cut short (the rest then reads as colour
  // 0), averaged down, across and up with steps of every kind.
  std::mt19937 random(77);
  for (const Organisation& organisation : kOrganisations) {
    for (int trial = 0; trial < 4; ++trial) {
      std::uniform_int_distribution<int> widths(1, 60), heights(1, 40);
      const auto width = static_cast<uint16_t>(widths(random));
      const auto height = static_cast<uint16_t>(heights(random));
      const int bytes_per_line = (width * organisation.bits + 7) / 8;
      const std::size_t whole = static_cast<std::size_t>(bytes_per_line * organisation.planes * height * 2);
      RandomPicture picture(random, organisation, width, height, static_cast<uint16_t>(bytes_per_line),
                            trial % 2 == 0 ? whole / 4 : whole);
      const SourceRect rect{0, 0, width, height};
      std::vector<Line> lines;
      ReferenceBytes bytes(picture.data);
      for (uint32_t r = 0; r < height; ++r) lines.push_back(ReferenceLine(bytes, picture.reader.image, rect, r));
      lines.push_back(Line(width, picture.reader.image.luminance_table[0]));  // below the picture
      ReferenceAverager reference(lines);

      Sampling sampling;
      sampling.source_rect = rect;
      platform::ConsoleCapture console;
      SkipToFirstRow(picture.reader, sampling);
      std::uniform_int_distribution<int64_t> steps(1, 5 * kOne);
      for (int call = 0; call < 25; ++call) {
        const int64_t step = call % 6 == 0 ? kOne : call % 6 == 1 ? 3 * kOne : steps(random);
        AverageSourceRows(picture.reader, sampling, step);
        ASSERT_EQ(sampling.averaged_row, reference.Average(step)) << "call " << call << ", step " << step;
        for (std::size_t samples : {std::size_t{1}, std::size_t{7}, std::size_t{width} * 3}) {
          const int64_t across = int64_t{width} * kOne / static_cast<int64_t>(samples);
          Line destination(samples);
          ResampleRow(sampling.averaged_row, destination, across);
          ASSERT_EQ(destination, ReferenceResample(sampling.averaged_row, samples, across)) << samples;
        }
      }
    }
  }
}

TEST(ReferenceDecoding, QuotientsThatComeOutWholeStayWhole) {
  // A constant row of v averages to exactly v x step / step: v itself, for
  // every v and steps up to the widest picture in one sample; one unit less
  // in the last pixel's piece gives v - 1.
  std::mt19937 random(5);
  std::uniform_int_distribution<int64_t> steps(1, 10240 * kOne);
  for (int v = 0; v < 256; ++v) {
    for (int trial = 0; trial < 8; ++trial) {
      const int64_t step = trial == 0 ? 10240 * kOne : steps(random);
      const auto pixels = static_cast<std::size_t>((step + kOne - 1) / kOne);
      Line source(pixels, static_cast<uint8_t>(v));
      Line destination(1);
      ResampleRow(source, destination, step);
      ASSERT_EQ(destination[0], v) << "step " << step;
      if (v > 0) {
        source.back() = static_cast<uint8_t>(v - 1);
        ResampleRow(source, destination, step);
        ASSERT_EQ(destination, ReferenceResample(source, 1, step)) << "step " << step;
        ASSERT_EQ(destination[0], v - 1) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace miralux
