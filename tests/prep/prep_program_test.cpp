// miralux-prep run as a user runs it: the prepared file, then the converter
// on it; and every input it cannot take, refused with one line, a nonzero
// status and nothing under the output name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "external/independent_tools.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kStatusFailed = 1;
constexpr int kStatusBadOption = 2;

std::string Data(const std::string& name) { return std::string(MIRALUX_TEST_DATA) + "/" + name; }

// A run that must end with `status`; the standard error of a failed run is
// the test's to compare.
ProgramResult RunPrep(const ScratchDir& dir, const std::vector<std::string>& args, int status = 0) {
  RunOptions options = InDir(dir);
  options.program = MIRALUX_PREP_BINARY;
  options.expect_status = status;
  if (status != 0) options.expect_err = kAnyText;
  return RunMiralux(args, options);
}

std::vector<std::string> Entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct PcxFacts {
  int bits = 0, planes = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // decoded, row by row
  bool grey_palette = false;
};

// Reads an 8-bit PCX independently of the program's reader.
PcxFacts ReadPcx(const std::string& bytes) {
  PcxFacts f;
  auto word = [&](int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
  f.bits = uint8_t(bytes[3]);
  f.planes = uint8_t(bytes[65]);
  f.width = word(8) - word(4) + 1;
  f.height = word(10) - word(6) + 1;
  const int per_line = word(66);
  const std::size_t palette = bytes.size() - 769;
  std::vector<uint8_t> lines;
  for (std::size_t i = 128; i < palette;) {
    const uint8_t b = uint8_t(bytes[i++]);
    if ((b & 0xC0) == 0xC0) {
      lines.insert(lines.end(), b & 0x3F, uint8_t(bytes[i++]));
    } else {
      lines.push_back(b);
    }
  }
  for (int y = 0; y < f.height && std::size_t(y + 1) * per_line <= lines.size(); ++y) {
    f.pixels.insert(f.pixels.end(), lines.begin() + y * per_line, lines.begin() + y * per_line + f.width);
  }
  f.grey_palette = bytes[palette] == 12;
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 3; ++c) f.grey_palette = f.grey_palette && uint8_t(bytes[palette + 1 + 3 * v + c]) == v;
  }
  return f;
}

// The converter's luminance of palette grey v, and its level.
int Luminance(int v) { return v * 151 / 255 + v * 76 / 255 + v * 28 / 255; }
int Level(int v) { return std::min(Luminance(v) * 8 / 255, 7); }

TEST(PrepProgramTest, APhotographBecomesAPageInTwoSteps) {
  ScratchDir dir;
  const ProgramResult prep = RunPrep(dir, {Data("coffee.jpg"), "PHOTO.PCX"});
  ASSERT_EQ(prep.status, 0) << prep.err;
  EXPECT_EQ(prep.err, "");
  const PcxFacts pcx = ReadPcx(dir.Read("PHOTO.PCX"));
  EXPECT_EQ(pcx.bits, 8);
  EXPECT_EQ(pcx.planes, 1);
  EXPECT_EQ(pcx.width, 320);
  EXPECT_EQ(pcx.height, 240);
  EXPECT_EQ(pcx.pixels.size(), 320u * 240u);
  EXPECT_TRUE(pcx.grey_palette);

  const ProgramResult page = RunMiralux({"PHOTO"}, InDir(dir));
  EXPECT_THAT(page.out, HasSubstr("Image 'PHOTO.PCX' 320x240x256 => 320x240 => 80x72 (Semi-Graph.)"));
  EXPECT_TRUE(dir.Exists("PHOTO.VDT"));
}

TEST(PrepProgramTest, EachBlockIsOneLevelShownInTheNearestTerminalGrey) {
  // Grey 40 (the converter's level 1, shown at 40 % = 102) is nearer black;
  // grey 140 is nearer 50 % (127.5) than 60 % (153). Linear tones keep the
  // converter's reading: 40 stays level 1, 140 level 4.
  ScratchDir dir;
  std::string pgm = "P5\n2 1\n255\n";
  pgm += std::string{char(40), char(140)};
  dir.Write("two.pgm", pgm);
  struct Case {
    const char* tones;
    int left_level, right_level;
  };
  for (const Case& c : {Case{"minitel", 0, 2}, Case{"linear", 1, 4}}) {
    SCOPED_TRACE(c.tones);
    const ProgramResult run = RunPrep(dir, {"two.pgm", "TWO.PCX", "--stretch", "--window", "0,1,1,1",
                                            "--tones", c.tones});
    ASSERT_EQ(run.status, 0) << run.err;
    const PcxFacts pcx = ReadPcx(dir.Read("TWO.PCX"));
    ASSERT_EQ(pcx.width, 8);
    ASSERT_EQ(pcx.height, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Level(pcx.pixels[y * 8 + x]), x < 4 ? c.left_level : c.right_level) << x << "," << y;
      }
    }
  }
}

TEST(PrepProgramTest, TheOutputFollowsTheWindowAndTheMode) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> options;
    int width, height;
  };
  const Case cases[] = {
      {{"--for", "drcs", "--window", "0,1,20,12"}, 160, 120},
      {{"--for=semigraphic", "--window=30,1,20,24", "--fill"}, 80, 240},  // cut at column 40
      {{"--fit=7", "--window", "0,1,40,24"}, 320, 240},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {Data("camera.png"), "OUT.PCX"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunPrep(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const PcxFacts pcx = ReadPcx(dir.Read("OUT.PCX"));
    EXPECT_EQ(pcx.width, c.width);
    EXPECT_EQ(pcx.height, c.height);
  }
}

TEST(PrepProgramTest, FittedBarsTakeTheBackgroundLevel) {
  // A wide picture, 4 x 1, fitted into the default window leaves bars above
  // and below: the top row of pixels is the background.
  ScratchDir dir;
  dir.Write("wide.pgm", std::string("P5\n4 1\n255\n") + std::string(4, char(128)));
  for (const int level : {0, 3, 7}) {
    const ProgramResult run =
        RunPrep(dir, {"wide.pgm", "OUT.PCX", "--fit=" + std::to_string(level)});
    ASSERT_EQ(run.status, 0) << run.err;
    const PcxFacts pcx = ReadPcx(dir.Read("OUT.PCX"));
    EXPECT_EQ(Level(pcx.pixels[0]), level);
    EXPECT_EQ(Level(pcx.pixels[pcx.pixels.size() - 1]), level);
  }
}

// A file cut to its first `keep` bytes.
std::string Cut(const std::string& name, std::size_t keep) {
  std::ifstream in(Data(name), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes.substr(0, keep);
}

std::string Whole(const std::string& name) { return Cut(name, std::string::npos); }

std::string BigEndian16(int v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string LittleEndian16(int v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// Real files whose headers are made to declare 50000 x 50000 pixels.
std::string HugePng() {
  std::string png = Cut("camera.png", 2000);
  png.replace(16, 8, std::string(2, '\0') + BigEndian16(50000) + std::string(2, '\0') + BigEndian16(50000));
  return png;
}
std::string HugeJpeg() {
  std::string jpeg = Whole("coffee.jpg");
  std::size_t at = 2;  // markers after the start of image, each with its length
  while (at + 9 < jpeg.size() && uint8_t(jpeg[at + 1]) != 0xC0 && uint8_t(jpeg[at + 1]) != 0xC2) {
    at += 2 + (uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]));
  }
  jpeg.replace(at + 5, 4, BigEndian16(50000) + BigEndian16(50000));  // height, width of the frame
  return jpeg;
}
std::string HugeBmp() {
  std::string bmp = Whole("coins.bmp");
  bmp.replace(18, 8, LittleEndian16(50000) + std::string(2, '\0') + LittleEndian16(50000) + std::string(2, '\0'));
  return bmp;
}
std::string HugePcx() {
  std::string pcx = Cut("../../../samples/coffee.pcx", std::string::npos);
  pcx.replace(8, 4, LittleEndian16(49999) + LittleEndian16(49999));  // last column and line
  return pcx;
}

// A whole PNG with a text chunk before IEND whose length says 2 GB.
std::string LongChunkPng() {
  std::string png = Whole("camera.png");
  png.insert(png.size() - 12, std::string("\x79\x00\x00\x25tEXtdate:", 13));
  return png;
}

TEST(PrepProgramTest, InputsItCannotTakeLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty.png", "", "empty file"},
      {"words.jpg", "not a picture at all\n", "not a picture in a known format"},
      {"cut.png", Cut("camera.png", 15000), "damaged or truncated picture"},
      {"cut.jpg", Cut("coffee.jpg", 15000), "damaged or truncated picture"},
      {"cut.gif", Cut("horse.gif", 2500), "damaged or truncated picture"},
      {"cut.pgm", Cut("text.pgm", 20000), "damaged or truncated picture"},
      {"long-chunk.png", LongChunkPng(), "damaged or truncated picture (a PNG chunk runs past the end of the file)"},
      {"huge.pgm", "P5\n50000 50000\n255\n" + std::string(1000, '\0'), "picture too large (50000x50000 pixels"},
      {"huge.png", HugePng(), "picture too large (50000x50000 pixels"},
      {"huge.jpg", HugeJpeg(), "picture too large (50000x50000 pixels"},
      {"huge.bmp", HugeBmp(), "picture too large (50000x50000 pixels"},
      {"huge.pcx", HugePcx(), "picture too large (50000x50000 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write(c.name, c.bytes);
    dir.Write("KEPT.PCX", "what was there");
    for (const char* output : {"NEW.PCX", "KEPT.PCX"}) {
      const ProgramResult run = RunPrep(dir, {c.name, output}, kStatusFailed);
      EXPECT_THAT(run.err, StartsWith(std::string("miralux-prep: ") + c.name + ": " + c.reason));
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"KEPT.PCX", c.name}));
    EXPECT_EQ(dir.Read("KEPT.PCX"), "what was there");
  }
}

// Under a system policy of ImageMagick's (here one of the test's own, found
// first along MAGICK_CONFIGURE_PATH): a JPEG photograph is read without
// ImageMagick, even where the policy forbids its JPEG coder or limits the
// width; a picture it reads is refused with the policy named, never as
// damaged; and a picture larger than the policy's memory takes the disk.
TEST(PrepProgramTest, TheSystemsImageMagickPolicyIsNamedWhenItRefuses) {
  ScratchDir dir;
  dir.Write("policy.xml",
            "<policymap>\n"
            "  <policy domain=\"coder\" rights=\"none\" pattern=\"JPEG\"/>\n"
            "  <policy domain=\"resource\" name=\"width\" value=\"1000\"/>\n"
            "  <policy domain=\"resource\" name=\"memory\" value=\"16MiB\"/>\n"
            "</policymap>\n");
  for (const char* make : {"-size 1001x20 xc:gray wide.png", "-size 1001x20 xc:gray wide.jpg",
                           "coffee.jpg -colorspace CMYK cmyk.jpg", "-size 990x2500 gradient: tall.png"}) {
    const std::string command = "cd '" + dir.path() + "' && cp '" + Data("coffee.jpg") + "' . && /usr/bin/convert " + make;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  struct Case {
    const char* name;
    const char* refusal;  // null: prepared
  };
  const Case cases[] = {
      {"coffee.jpg", nullptr},
      {"wide.jpg", nullptr},
      {"tall.png", nullptr},  // 990 x 2500 x 8 bytes: more than 16 MiB of memory
      {"wide.png", "refused by the system's ImageMagick policy: width 1001 > 1000"},
      {"cmyk.jpg", "refused by the system's ImageMagick policy: attempt to perform an operation not allowed by "
                   "the security policy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = InDir(dir);
    options.program = MIRALUX_PREP_BINARY;
    options.env = {"MAGICK_CONFIGURE_PATH=" + dir.path()};
    options.expect_status = c.refusal == nullptr ? 0 : kStatusFailed;
    if (c.refusal != nullptr) options.expect_err = std::string("miralux-prep: ") + c.name + ": " + c.refusal + "\n";
    RunMiralux({c.name, "OUT.PCX", "--print-size"}, options);
    EXPECT_EQ(dir.Exists("OUT.PCX"), c.refusal == nullptr);
    std::filesystem::remove(dir.File("OUT.PCX"));
  }
}

// Under the system's own policy (Debian's allows 16000 pixels a side), the
// sides this program promises are read: its own policy of the two limits is
// found first while ImageMagick starts, and left nowhere afterwards.
TEST(PrepProgramTest, PicturesOf16384PixelsASideAreRead) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("tmp"));
  // Made with Pillow: the policy keeps ImageMagick's own convert from making them.
  const std::string command = "cd '" + dir.path() + "' && /usr/bin/python3 -c \"from PIL import Image; "
                              "Image.new('L', (16001, 8), 128).save('wide.png'); "
                              "Image.new('L', (8, 16384), 128).save('tall.png')\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"wide.png", "tall.png"}) {
    SCOPED_TRACE(name);
    RunOptions options = InDir(dir);
    options.program = MIRALUX_PREP_BINARY;
    options.env = {"TMPDIR=" + dir.File("tmp")};
    const ProgramResult run = RunMiralux({name, "OUT.PCX", "--print-size"}, options);
    EXPECT_EQ(run.out, name == std::string("wide.png") ? "16001x8\n" : "8x16384\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
  }
}

TEST(PrepProgramTest, MissingFilesAndDirectoriesAreOneLine) {
  ScratchDir dir;
  ProgramResult run = RunPrep(dir, {"absent.png", "OUT.PCX"}, kStatusFailed);
  EXPECT_EQ(run.err, "miralux-prep: absent.png: cannot open the file: No such file or directory\n");
  run = RunPrep(dir, {Data("camera.png"), "nowhere/OUT.PCX"}, kStatusFailed);
  EXPECT_EQ(run.err, "miralux-prep: cannot write nowhere/OUT.PCX: No such file or directory\n");
  std::filesystem::create_directory(dir.File("sub"));
  run = RunPrep(dir, {"sub", "OUT.PCX"}, kStatusFailed);
  EXPECT_EQ(run.err, "miralux-prep: sub: cannot open the file: it is a directory\n");
  // The output names a directory: the finished file cannot take its place,
  // and the temporary one goes.
  run = RunPrep(dir, {Data("camera.png"), "sub"}, kStatusFailed);
  EXPECT_EQ(run.err, "miralux-prep: cannot write sub: Is a directory\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
  // A pipe under the output name stays a pipe.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  run = RunPrep(dir, {Data("camera.png"), "fifo"}, kStatusFailed);
  EXPECT_EQ(run.err, "miralux-prep: cannot write fifo: not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"fifo", "sub"}));
}

// A 24-bit PCX, three 8-bit planes a line, read by the format's rules alone.
struct TrueColourPcx {
  int bits = 0, planes = 0, width = 0, height = 0;
  std::vector<std::array<int, 3>> pixels;  // red, green, blue, row by row
};

TrueColourPcx ReadTrueColourPcx(const std::string& bytes) {
  TrueColourPcx pcx;
  if (bytes.size() <= 128) {
    ADD_FAILURE() << "no PCX header";
    return pcx;
  }
  auto word = [&](int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
  pcx.bits = uint8_t(bytes[3]);
  pcx.planes = uint8_t(bytes[65]);
  pcx.width = word(8) - word(4) + 1;
  pcx.height = word(10) - word(6) + 1;
  const int per_line = word(66);
  std::vector<uint8_t> data;
  for (std::size_t i = 128; i < bytes.size();) {
    const uint8_t b = uint8_t(bytes[i++]);
    if ((b & 0xC0) == 0xC0) {
      data.insert(data.end(), b & 0x3F, uint8_t(bytes[i++]));
    } else {
      data.push_back(b);
    }
  }
  EXPECT_EQ(data.size(), std::size_t(pcx.height) * 3 * per_line);  // nothing after the lines
  if (data.size() < std::size_t(pcx.height) * 3 * per_line) return pcx;
  for (int y = 0; y < pcx.height; ++y) {
    const std::size_t line = std::size_t(y) * 3 * per_line;
    for (int x = 0; x < pcx.width; ++x) {
      pcx.pixels.push_back({data[line + x], data[line + per_line + x], data[line + 2 * per_line + x]});
    }
  }
  return pcx;
}

// --colour: the picture (4:3, stretched over the whole window): its left
// half black and white columns one pixel wide, its right half green; every
// block of the left half is their mean light, 0.5, stored as sRGB 188
// (255 x 0.7354), the right half green as it is.
TEST(PrepProgramTest, TheColourPictureHoldsEveryBlocksMeanLight) {
  ScratchDir dir;
  std::string ppm = "P6\n640 480\n255\n";
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x < 320) {
        ppm += std::string(3, x % 2 == 0 ? '\0' : '\xFF');
      } else {
        ppm += std::string("\0\xFF\0", 3);
      }
    }
  }
  dir.Write("in.ppm", ppm);
  RunPrep(dir, {"in.ppm", "OUT.PCX", "--colour"});
  const TrueColourPcx pcx = ReadTrueColourPcx(dir.Read("OUT.PCX"));
  EXPECT_EQ(pcx.bits, 8);
  EXPECT_EQ(pcx.planes, 3);  // red, green, blue
  ASSERT_EQ(pcx.width, 320);
  ASSERT_EQ(pcx.height, 240);
  ASSERT_EQ(pcx.pixels.size(), 320u * 240u);
  for (int y = 0; y < pcx.height; ++y) {
    for (int x = 0; x < pcx.width; ++x) {
      const std::array<int, 3> want = x < 160 ? std::array<int, 3>{188, 188, 188} : std::array<int, 3>{0, 255, 0};
      ASSERT_EQ(pcx.pixels[std::size_t(y) * 320 + x], want) << x << "," << y;
    }
  }
}

// --colour --for drcs: every pixel of the file is a sample. One cell
// (8 x 10 pixels) from a picture of 16 x 20, each pixel the mean of a 2 x 2
// square: the even columns pure red above row 5 and pure blue from it (a
// line through the middle block row of a mosaic cell, which its blocks
// would blur), the odd columns a red and a green pixel side by side, mean
// light (0.5, 0.5, 0) stored as (188, 188, 0).
TEST(PrepProgramTest, TheDrcsColourPictureHoldsEveryPixelsMeanLight) {
  ScratchDir dir;
  std::string ppm = "P6\n16 20\n255\n";
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x / 2 % 2 == 0) {
        ppm += y < 10 ? std::string("\xFF\0\0", 3) : std::string("\0\0\xFF", 3);
      } else {
        ppm += x % 2 == 0 ? std::string("\xFF\0\0", 3) : std::string("\0\xFF\0", 3);
      }
    }
  }
  dir.Write("in.ppm", ppm);
  RunPrep(dir, {"in.ppm", "OUT.PCX", "--colour", "--for", "drcs", "--stretch", "--window", "0,1,1,1"});
  const TrueColourPcx cell = ReadTrueColourPcx(dir.Read("OUT.PCX"));
  EXPECT_EQ(cell.bits, 8);
  EXPECT_EQ(cell.planes, 3);
  ASSERT_EQ(cell.width, 8);
  ASSERT_EQ(cell.height, 10);
  ASSERT_EQ(cell.pixels.size(), 80u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::array<int, 3> want = x % 2 == 1 ? std::array<int, 3>{188, 188, 0}
                                      : y < 5    ? std::array<int, 3>{255, 0, 0}
                                                 : std::array<int, 3>{0, 0, 255};
      EXPECT_EQ(cell.pixels[std::size_t(y) * 8 + x], want) << x << "," << y;
    }
  }
  // A reader of PCX files this project did not write sees the same.
  if (testing::HavePythonWithPil()) {
    int status = -1;
    const std::string seen = testing::ShellOutput(
        std::string(testing::kPythonWithPil) + " -c \"from PIL import Image; p = Image.open('" + dir.File("OUT.PCX") +
            "').convert('RGB'); print(p.size, p.getpixel((1, 0)), p.getpixel((0, 4)), p.getpixel((6, 5)))\"",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, "(8, 10) (188, 188, 0) (255, 0, 0) (0, 0, 255)\n");
  }
  // The DRCS grid of a window: 8 x 10 pixels a cell, the grey preparation's.
  for (const auto& [window, width, height] : {std::tuple{"0,1,40,24", 320, 240}, std::tuple{"0,1,20,12", 160, 120}}) {
    RunPrep(dir, {Data("camera.png"), "OUT.PCX", "--colour", "--for=drcs", "--window", window});
    const TrueColourPcx page = ReadTrueColourPcx(dir.Read("OUT.PCX"));
    EXPECT_EQ(page.planes, 3) << window;
    EXPECT_EQ(page.width, width) << window;
    EXPECT_EQ(page.height, height) << window;
  }
}

TEST(PrepProgramTest, OptionErrorsAndHelp) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"in.png"}, "a picture and an output name are needed"},
      {{"a", "b", "c"}, "too many names"},
      {{"a", "b", "--sharpen"}, "unknown option --sharpen"},
      {{"a", "b", "--for", "photo"}, "--for: semigraphic or drcs, not 'photo'"},
      {{"a", "b", "--window", "0,1,40"}, "--window: four numbers 0..255, COL,ROW,WIDTH,HEIGHT, not '0,1,40'"},
      {{"a", "b", "--window=0,1,256,24"}, "--window: four numbers 0..255, COL,ROW,WIDTH,HEIGHT, not '0,1,256,24'"},
      {{"a", "b", "--fit=8"}, "--fit: a background level 0..7, not '8'"},
      {{"a", "b", "--tones"}, "--tones needs a value"},
      {{"a", "b", "--fill=1"}, "--fill takes no value"},
      {{"a", "b", "--colour=yes"}, "--colour takes no value"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunPrep(dir, c.args, kStatusBadOption);
    EXPECT_EQ(run.err, std::string("miralux-prep: ") + c.message + " (miralux-prep --help tells more)\n");
  }
  const ProgramResult help = RunPrep(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: miralux-prep IN OUT.PCX [options]\n"));
  EXPECT_EQ(RunPrep(dir, {"--version"}).out, "miralux-prep 2.4\n");
  EXPECT_EQ(RunPrep(dir, {"a", "-", "--print-size"}, kStatusBadOption).err,
            "miralux-prep: --print-size needs an output file: the standard output holds the picture"
            " (miralux-prep --help tells more)\n");
  EXPECT_TRUE(Entries(dir).empty());
}

// A picture of the screen's own 4:3 shape, flat: fitted, it is the page
// stretched, with no bars and no borders to pay for.
TEST(PrepProgramTest, AFittedPictureOfTheScreensShapeCostsNoMoreThanStretched) {
  ScratchDir dir;
  for (const char* size : {"320 240", "640 480"}) {
    SCOPED_TRACE(size);
    const std::string pgm = std::string("P5\n") + size + "\n255\n";
    const int pixels = std::string(size) == "320 240" ? 320 * 240 : 640 * 480;
    dir.Write("flat.pgm", pgm + std::string(static_cast<std::size_t>(pixels), '\x99'));  // 60 % grey
    RunPrep(dir, {"flat.pgm", "FIT.PCX", "--fit"});
    RunPrep(dir, {"flat.pgm", "STRETCH.PCX", "--stretch"});
    RunMiralux({"FIT.PCX"}, InDir(dir));
    RunMiralux({"STRETCH.PCX"}, InDir(dir));
    EXPECT_EQ(dir.Read("FIT.VDT"), dir.Read("STRETCH.VDT"));
  }
}

// A photograph large enough for the JPEG decoder to scale it while it
// decodes still tells its own size, as the one-step summary line shows it.
TEST(PrepProgramTest, TheSizeToldIsThePicturesOwnWhenTheDecoderScales) {
  ScratchDir dir;
  ASSERT_EQ(std::system(("convert -size 1600x1200 gradient:black-white " + dir.File("big.jpg")).c_str()), 0);
  EXPECT_EQ(RunPrep(dir, {"--print-size", "big.jpg", "BIG.PCX"}).out, "1600x1200\n");
}

// "-" is the standard input or output, "--" ends the options, and
// --print-size tells the picture's size once the file is written.
TEST(PrepProgramTest, StandardStreamsAndNamesThatLookLikeOptions) {
  ScratchDir dir;
  const std::string camera = Whole("camera.png");
  dir.Write("--camera.png", camera);
  const ProgramResult sized = RunPrep(dir, {"--print-size", "--", "--camera.png", "FILE.PCX"});
  EXPECT_EQ(sized.out, "240x240\n");
  const std::string file = dir.Read("FILE.PCX");

  RunOptions piped = InDir(dir, camera);
  piped.program = MIRALUX_PREP_BINARY;
  EXPECT_EQ(RunMiralux({"-", "-"}, piped).out, file);
  EXPECT_EQ(RunMiralux({"-", "PIPED.PCX"}, piped).out, "");
  EXPECT_EQ(dir.Read("PIPED.PCX"), file);
  EXPECT_EQ(RunPrep(dir, {"--", "--camera.png", "-"}).out, file);

  piped.stdin_text = "not a picture";
  piped.expect_status = kStatusFailed;
  piped.expect_err = kAnyText;
  const ProgramResult refused = RunMiralux({"-", "-"}, piped);
  EXPECT_EQ(refused.out, "");
  EXPECT_THAT(refused.err, StartsWith("miralux-prep: standard input: not a picture in a known format"));
}

}  // namespace
}  // namespace miralux::testing
