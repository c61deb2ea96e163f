// miralux-view run as a user runs it: the PNG it writes, read back by an
// independent reader (Debian's Python with PIL, else ImageMagick) and checked
// at known cells; the terminal preview; --time and --speed; its errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "external/independent_tools.h"
#include "support/png_read_back.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::ProgramResult;
using testing::RunOptions;
using testing::ScratchDir;

std::string C(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// A run that must end with `status`; the standard error of a failed run is
// the test's to compare.
ProgramResult RunView(const std::vector<std::string>& args, const ScratchDir& dir, int status = 0) {
  RunOptions options = testing::InDir(dir);
  options.program = MIRALUX_VIEW_BINARY;
  options.expect_status = status;
  if (status != 0) options.expect_err = testing::kAnyText;
  return testing::RunMiralux(args, options);
}

// The page of the picture tests:
// - row 1: a red full block (SO, red, 0x7F) at column 0, a mosaic space on
//   blue at 1, then (SI, white, inverse) a text space at 2, whose paper is
//   its white foreground;
// - row 5: mosaic spaces on the eight backgrounds, ESC 0x50 + n, n = 0..7
//   (black, red, green, yellow, blue, magenta, cyan, white), at columns 0..7.
std::string PicturePage() {
  std::string page = C({0x0C, 0x0E, 0x1B, 0x41, 0x7F, 0x1B, 0x54, 0x20, 0x0F, 0x1B, 0x47, 0x1B, 0x5D, 0x20});
  page += C({0x1F, 0x45, 0x41, 0x0E});
  for (int n = 0; n < 8; ++n) page += C({0x1B, 0x50 + n, 0x20});
  return page;
}

// The grey of a percentage of white, as 8 bits.
int Grey(int percent) { return static_cast<int>(std::lround(percent * 255 / 100.0)); }

std::string Rgb(int r, int g, int b) { return testing::RgbText(r, g, b); }
std::string Gray(int percent) { return Rgb(Grey(percent), Grey(percent), Grey(percent)); }

TEST(MiraluxView, ThePictureShowsTheCellsInGreyAndInColour) {
  ScratchDir dir;
  dir.Write("PAGE.VDT", PicturePage());
  // Cell (col, row) has its pixels at 8 col .. 8 col + 7, 10 row .. 10 row + 9.
  const std::vector<std::pair<int, int>> cells = {
      {0, 1}, {1, 1}, {2, 1}, {0, 0}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}};
  struct Case {
    std::vector<std::string> options;
    int scale;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Monochrome: black, blue, red, magenta, green, cyan, yellow and white
      // at 0, 40, 50, 60, 70, 80, 90 and 100 % of white.
      {{}, 1,
       {Gray(50), Gray(40), Gray(100), Gray(0), Gray(0), Gray(50), Gray(70), Gray(90), Gray(40), Gray(60),
        Gray(80), Gray(100)}},
      {{"--colour", "--scale", "3"}, 3,
       {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(255, 0, 0),
        Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(0, 0, 255), Rgb(255, 0, 255), Rgb(0, 255, 255),
        Rgb(255, 255, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    std::vector<std::string> args = {"PAGE.VDT", "OUT.PNG"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult result = RunView(args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::vector<std::pair<int, int>> points;
    for (const auto& [col, row] : cells) {
      // A corner and the middle of each cell.
      points.push_back({col * 8 * c.scale, row * 10 * c.scale});
      points.push_back({(col * 8 + 4) * c.scale + c.scale - 1, (row * 10 + 5) * c.scale + c.scale - 1});
    }
    const testing::PngReadBack back = testing::ReadPngPixels(dir.File("OUT.PNG"), points);
    if (!back.available) GTEST_SKIP() << "neither /usr/bin/python3 with PIL nor ImageMagick can read PNG here";
    EXPECT_EQ(back.size, std::to_string(320 * c.scale) + "," + std::to_string(250 * c.scale));
    ASSERT_EQ(back.pixels.size(), points.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      SCOPED_TRACE("cell (" + std::to_string(cells[i].first) + ", " + std::to_string(cells[i].second) + ")");
      EXPECT_EQ(back.pixels[2 * i], c.expected[i]);
      EXPECT_EQ(back.pixels[2 * i + 1], c.expected[i]);
    }
  }
}

// The rows of a preview without their colour codes.
std::vector<std::string> PlainRows(const std::string& out) {
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1B') {
      i = out.find('m', i);
      if (i == std::string::npos) break;
    } else if (out[i] == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += out[i];
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(MiraluxView, TheTerminalPreviewDrawsSextantsAndText) {
  ScratchDir dir;
  // Row 1: mosaic 0x21 (top left block), 0x7F (all six), 0x35 (the left
  // column: the left half block), 0x3E (top right, both middle, bottom
  // left: blocks 1, 2, 3, 4 = sextant pattern 30); then text "Hi". Row 4:
  // a double-size W, written in its lower left cell.
  dir.Write("PAGE.VDT", C({0x0C, 0x0E, 0x21, 0x7F, 0x35, 0x3E, 0x0F}) + "Hi" +
                            C({0x1F, 0x44, 0x41, 0x1B, 0x4F}) + "W");
  const ProgramResult result = RunView({"PAGE.VDT"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> rows = PlainRows(result.out);
  ASSERT_EQ(rows.size(), 25u);
  // U+1FB00 is pattern 1; pattern 30 is U+1FB00 + 28 (patterns 21 and 42 are
  // the half blocks, not in the sextant block).
  EXPECT_EQ(rows[1].substr(0, 16), "\U0001FB00\u2588\u258C\U0001FB1CHi");
  EXPECT_EQ(rows[0], std::string(40, ' '));
  EXPECT_EQ(rows[3], std::string(40, ' '));
  EXPECT_EQ(rows[4], "W" + std::string(39, ' '));
  EXPECT_NE(result.out.find("\x1B[38;2;255;255;255m"), std::string::npos);  // 24-bit colour
}

TEST(MiraluxView, TimeShowsThePageAsItStandsAfterSoManySeconds) {
  ScratchDir dir;
  dir.Write("PAGE.VDT", C({0x0C}) + "ABCDEFGHIJ");
  struct Case {
    std::vector<std::string> options;
    std::string row1;
  };
  const Case cases[] = {
      // 0.05 s at 1200 baud (120 characters a second): 6 bytes, FF and ABCDE.
      {{"--time", "0.05"}, "ABCDE"},
      {{"--time=0.05", "--speed", "1200"}, "ABCDE"},
      // At 4800 baud 24 bytes: all of it.
      {{"--time", "0.05", "--speed=4800"}, "ABCDEFGHIJ"},
      {{"--time", "0"}, ""},
      {{}, "ABCDEFGHIJ"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"PAGE.VDT"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult result = RunView(args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> rows = PlainRows(result.out);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[1], c.row1 + std::string(40 - c.row1.size(), ' ')) << args[1];
  }
}

TEST(MiraluxView, BadUsageAndFilesThatCannotBeUsed) {
  ScratchDir dir;
  dir.Write("PAGE.VDT", "A");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first_line;
  };
  const Case cases[] = {
      {{}, 2, "miralux-view: no page given"},
      {{"PAGE.VDT", "A.PNG", "B.PNG"}, 2, "miralux-view: too many names: give PAGE.VDT [OUT.PNG]"},
      {{"PAGE.VDT", "--scale", "0"}, 2, "miralux-view: --scale takes a whole number from 1 to 16, not '0'"},
      {{"PAGE.VDT", "--scale"}, 2, "miralux-view: --scale needs a value"},
      {{"PAGE.VDT", "--speed", "2400"}, 2, "miralux-view: --speed takes 1200, 4800 or 9600, not '2400'"},
      {{"PAGE.VDT", "--time", "1.5s"}, 2, "miralux-view: --time takes seconds (up to three decimals), not '1.5s'"},
      {{"PAGE.VDT", "--grey"}, 2, "miralux-view: unknown option '--grey'"},
      {{"MISSING.VDT"}, 1, "miralux-view: cannot read 'MISSING.VDT': No such file or directory"},
      {{"PAGE.VDT", "no/such/dir/OUT.PNG"}, 1,
       "miralux-view: cannot write 'no/such/dir/OUT.PNG': No such file or directory"},
      // The name tells the format; no other is written under it.
      {{"PAGE.VDT", "OUT.JPG"}, 2, "miralux-view: 'OUT.JPG' names no picture format: end it with .png, .pgm or .ppm"},
      {{"PAGE.VDT", "OUT"}, 2, "miralux-view: 'OUT' names no picture format: end it with .png, .pgm or .ppm"},
      {{"PAGE.VDT", "OUT.PGM", "--colour"}, 2,
       "miralux-view: a .pgm picture holds greys: give a .ppm or .png name for --colour"},
      {{"PAGE.VDT", "OUT.PNG", "--blocks"}, 2,
       "miralux-view: --blocks draws in this terminal: give no picture name with it"},
      // Never read to the end of the memory.
      {{"/dev/zero"}, 1, "miralux-view: cannot read '/dev/zero': longer than 16 MiB, which no videotex page is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const ProgramResult result = RunView(c.args, dir, c.status);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.first_line);
    EXPECT_EQ(result.out, "");
  }
  dir.Write("--odd.vdt", "B");
  const ProgramResult odd = RunView({"--", "--odd.vdt"}, dir);
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(PlainRows(odd.out).at(1).substr(0, 1), "B");
  const ProgramResult help = RunView({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: miralux-view [options] PAGE.VDT [OUT.PNG]");
  EXPECT_EQ(RunView({"--version"}, dir).out, "miralux-view 2.4\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.JPG")));
}

// The pixel (x, y) of a picture file, as PIL reads it ("r,g,b").
std::string PixelOf(const std::string& path, int x, int y) {
  int status = -1;
  const std::string out = testing::ShellOutput(std::string(testing::kPythonWithPil) +
                                                   " -c \"import sys; from PIL import Image; "
                                                   "i = Image.open(sys.argv[1]); print(i.format, i.mode, i.size, "
                                                   "i.convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3]))))\" " +
                                                   path + " " + std::to_string(x) + " " + std::to_string(y),
                                               &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(MiraluxView, NetpbmPicturesAndTheStandardStreams) {
  if (!testing::HavePythonWithPil()) GTEST_SKIP() << "no /usr/bin/python3 with PIL";
  ScratchDir dir;
  dir.Write("PAGE.VDT", PicturePage());
  // Cell (0, 1) is the red full block, (1, 1) a mosaic space on blue.
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string at_0_1;
    std::string at_1_1;
  };
  const Case cases[] = {
      {{"PAGE.VDT", "OUT.PGM"}, "OUT.PGM", "PPM L (320, 250) (128, 128, 128)\n", "PPM L (320, 250) (102, 102, 102)\n"},
      {{"PAGE.VDT", "OUT.ppm"}, "OUT.ppm", "PPM RGB (320, 250) (128, 128, 128)\n",
       "PPM RGB (320, 250) (102, 102, 102)\n"},
      {{"PAGE.VDT", "OUT.PPM", "--colour", "--scale=2"}, "OUT.PPM", "PPM RGB (640, 500) (255, 0, 0)\n",
       "PPM RGB (640, 500) (0, 0, 255)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramResult result = RunView(c.args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    const int scale = c.args.size() > 3 ? 2 : 1;
    EXPECT_EQ(PixelOf(dir.File(c.file), 3 * scale, 13 * scale), c.at_0_1);
    EXPECT_EQ(PixelOf(dir.File(c.file), 11 * scale, 13 * scale), c.at_1_1);
  }
  // "-": the page from standard input, a PNG picture to standard output.
  RunOptions options = testing::InDir(dir, PicturePage());
  options.program = MIRALUX_VIEW_BINARY;
  const ProgramResult piped = testing::RunMiralux({"-", "-"}, options);
  ASSERT_EQ(piped.status, 0) << piped.err;
  dir.Write("PIPED.PNG", piped.out);
  EXPECT_EQ(PixelOf(dir.File("PIPED.PNG"), 3, 13), "PNG L (320, 250) (128, 128, 128)\n");
}

TEST(MiraluxView, APictureThatCannotBeWrittenLeavesWhatWasThere) {
  ScratchDir dir;
  dir.Write("PAGE.VDT", PicturePage());
  dir.Write("OLD.PNG", "older picture");
  std::filesystem::create_directory(dir.File("DIR.PNG"));
  ::mkfifo(dir.File("FIFO.PNG").c_str(), 0600);
  struct Case {
    std::vector<std::string> args;
    long size_limit;
    std::string first_line;
  };
  const Case cases[] = {
      // A full disk: the picture at scale 16 takes more than 1000 bytes.
      {{"PAGE.VDT", "OLD.PNG", "--scale", "16"}, 1000, "miralux-view: cannot write 'OLD.PNG': File too large"},
      {{"PAGE.VDT", "DIR.PNG"}, -1, "miralux-view: cannot write 'DIR.PNG': Is a directory"},
      {{"PAGE.VDT", "FIFO.PNG"}, -1, "miralux-view: cannot write 'FIFO.PNG': not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    RunOptions options = testing::InDir(dir);
    options.program = MIRALUX_VIEW_BINARY;
    options.expect_status = 1;
    options.expect_err = testing::kAnyText;
    options.file_size_limit = c.size_limit;
    const ProgramResult result = testing::RunMiralux(c.args, options);
    EXPECT_EQ(result.err, c.first_line + "\n");
  }
  EXPECT_EQ(dir.Read("OLD.PNG"), "older picture");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("DIR.PNG")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("FIFO.PNG")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4) << "a file was left behind";
}

TEST(MiraluxView, BlocksDrawThePixelsTwoRowsACharacter) {
  ScratchDir dir;
  // A white full block at cell (0, 1): pixel rows 10..19 of pixel columns
  // 0..7, lines 5..9 of the preview.
  dir.Write("PAGE.VDT", C({0x0C, 0x0E, 0x7F}));
  const ProgramResult result = RunView({"PAGE.VDT", "--blocks"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < result.out.size();) {
    const std::size_t end = result.out.find('\n', start);
    lines.push_back(result.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 125u);
  const std::string black = "\x1B[38;2;0;0;0m\x1B[48;2;0;0;0m";
  const std::string white = "\x1B[38;2;255;255;255m\x1B[48;2;255;255;255m";
  const std::string block = "\u2580";
  std::string lit_line = white;
  for (int x = 0; x < 8; ++x) lit_line += block;
  lit_line += black;
  for (int x = 8; x < 320; ++x) lit_line += block;
  std::string dark_line = black;
  for (int x = 0; x < 320; ++x) dark_line += block;
  EXPECT_EQ(lines[4], dark_line + "\x1B[0m");
  EXPECT_EQ(lines[5], lit_line + "\x1B[0m");
  EXPECT_EQ(lines[9], lit_line + "\x1B[0m");
  EXPECT_EQ(lines[10], dark_line + "\x1B[0m");
}

// A photo page made by the converter with its default converter: the JPEG
// data inside the page, drawn in the page's window (rows 1..24 of the
// screen), is the converter's JPEG file pixel for pixel, as PIL decodes it.
TEST(MiraluxView, APhotoPageShowsTheConvertersPixelsInItsWindow) {
  if (!testing::HaveImageMagick() || !testing::HavePythonWithPil()) {
    GTEST_SKIP() << "needs ImageMagick's convert and /usr/bin/python3 with PIL";
  }
  ScratchDir dir;
  std::filesystem::copy_file(std::string(MIRALUX_SAMPLES) + "/coffee.pcx", dir.File("coffee.pcx"));
  RunOptions make = testing::InDir(dir);
  make.expect_err = testing::kAnyText;
  // The converter's JPEG is a working file of the run: the arguments keep a
  // copy of it.
  const std::string keeping_jpa =
      "/JPA='~S -colorspace Gray -quality ~Q -interlace none -define jpeg:optimize-coding=false ~D "
      "&& cp ~D KEPT.JPG'";
  ASSERT_EQ(testing::RunMiralux({"coffee.pcx", "/J+", keeping_jpa}, make).status, 0);
  const ProgramResult view = RunView({"COFFEE.VDT", "SHOWN.PNG"}, dir);
  ASSERT_EQ(view.status, 0) << view.err;
  const std::string script =
      "import sys; from PIL import Image; s = Image.open(sys.argv[1]); j = Image.open(sys.argv[2]).convert('L'); "
      "w, h = j.size; print(s.size, j.size, s.crop((0, 10, w, 10 + h)).tobytes() == j.tobytes(), "
      "s.getpixel((5, 5)))";
  int status = -1;
  const std::string out = testing::ShellOutput(std::string(testing::kPythonWithPil) + " -c \"" + script + "\" " +
                                                   dir.File("SHOWN.PNG") + " " + dir.File("KEPT.JPG"),
                                               &status);
  // 320 x 240 pixels: the 40 x 24 cells of the window; the status row above
  // it stays black.
  EXPECT_EQ(out, "(320, 250) (320, 240) True 0\n");
}

TEST(MiraluxView, APhotoGoesWhereItsUsPutsItAndCodesNotDrawnAreTold) {
  if (!testing::HaveImageMagick()) GTEST_SKIP() << "needs ImageMagick's convert";
  ScratchDir dir;
  int status = -1;
  testing::ShellOutput("convert -size 16x20 'xc:rgb(96,96,96)' -colorspace Gray -quality 95 " + dir.File("SMALL.JPG"),
                       &status);
  ASSERT_EQ(status, 0);
  const std::string jpeg = dir.Read("SMALL.JPG");
  // "AB" on row 1, then the photo at row 3, column 5 (US 0x43 0x45, which
  // puts the text cursor at column 4), then "C" there: the photo covers
  // pixels 40..55 x 30..49, C the cell to its left.
  dir.Write("PAGE.VDT", C({0x0C}) + "AB" + C({0x1F, 0x43, 0x45}) + jpeg + "C");
  const ProgramResult result = RunView({"PAGE.VDT", "OUT.PNG"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  const testing::PngReadBack back =
      testing::ReadPngPixels(dir.File("OUT.PNG"), {{40, 30}, {55, 49}, {39, 30}, {56, 49}, {40, 50}});
  if (!back.available) GTEST_SKIP() << "neither /usr/bin/python3 with PIL nor ImageMagick can read PNG here";
  const std::string black = Rgb(0, 0, 0);
  EXPECT_EQ(back.pixels, (std::vector<std::string>{Rgb(96, 96, 96), Rgb(96, 96, 96), black, black, black}));
  // In the terminal the photo is left out, and the view says so; in half
  // blocks it is drawn, without a word.
  RunOptions terminal_view = testing::InDir(dir);
  terminal_view.program = MIRALUX_VIEW_BINARY;
  terminal_view.expect_err = "miralux-view: this view leaves the photo out: --blocks shows it\n";
  const std::vector<std::string> rows = PlainRows(testing::RunMiralux({"PAGE.VDT"}, terminal_view).out);
  EXPECT_EQ(rows.at(1).substr(0, 3), "AB ");
  EXPECT_EQ(rows.at(3), "    C" + std::string(35, ' '));
  const std::string blocks = RunView({"--blocks", "PAGE.VDT"}, dir).out;
  EXPECT_NE(blocks.find("\x1B[38;2;96;96;96m"), std::string::npos);

  // Data that starts as a JPEG picture and is none; the insert mode.
  dir.Write("BAD.VDT", C({0x0C, 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x41, 0x42, 0xFF, 0xD9, 0x1B, 0x5B, 0x34, 0x68}) + "D");
  // The page is drawn all the same: D after them.
  RunOptions options = testing::InDir(dir);
  options.program = MIRALUX_VIEW_BINARY;
  options.expect_err = testing::kAnyText;
  const ProgramResult bad = testing::RunMiralux({"BAD.VDT"}, options);
  EXPECT_EQ(bad.err,
            "miralux-view: not drawn: a photo whose JPEG data cannot be decoded (JPEG datastream contains no image)\n"
            "miralux-view: not drawn: the insert mode (CSI 4h)\n");
  EXPECT_EQ(PlainRows(bad.out).at(1).substr(0, 2), "D ");

  // A progressive picture is refused: a Minitel's photos are baseline.
  testing::ShellOutput("jpegtran -progressive -outfile " + dir.File("PROGRESSIVE.JPG") + " " + dir.File("SMALL.JPG"),
                       &status);
  ASSERT_EQ(status, 0);
  const std::string progressive = dir.Read("PROGRESSIVE.JPG");
  ASSERT_NE(progressive, jpeg);
  dir.Write("PROGRESSIVE.VDT", C({0x0C}) + progressive + "E");
  const ProgramResult refused = testing::RunMiralux({"PROGRESSIVE.VDT"}, options);
  EXPECT_EQ(refused.err,
            "miralux-view: not drawn: a photo whose JPEG data cannot be decoded (a progressive JPEG picture; a "
            "Minitel's photos are baseline)\n");
  EXPECT_EQ(PlainRows(refused.out).at(1).substr(0, 2), "E ");

  // A picture too large to be a photo is refused before it is decoded.
  testing::ShellOutput("convert -size 2049x2048 xc:gray -colorspace Gray -quality 5 " + dir.File("LARGE.JPG"), &status);
  ASSERT_EQ(status, 0);
  dir.Write("LARGE.VDT", C({0x0C}) + dir.Read("LARGE.JPG"));
  EXPECT_EQ(testing::RunMiralux({"LARGE.VDT"}, options).err,
            "miralux-view: not drawn: a photo whose JPEG data cannot be decoded (a JPEG picture of more than "
            "2048 x 2048 pixels)\n");
}

}  // namespace
}  // namespace miralux
