// Whole semigraphic conversions of tiny pictures, run as a user would; the
// expected bytes are worked out by hand from the encoder's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace miralux {
namespace {

using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kBanner = "MIRALUX  2.4  Images PCX => pages vidéotex Minitel\n";
const std::string kClear = "\r" + std::string(79, ' ') + "\r";

// An 8-bit PCX of grey levels: pixel value v has the palette colour (v, v, v).
std::string GreyPcx(int width, int height, const std::vector<uint8_t>& pixels) {
  std::string pcx(128, '\0');
  pcx[0] = 10;  // manufacturer
  pcx[1] = 5;   // version
  pcx[2] = 1;   // run-length encoding
  pcx[3] = 8;   // bits per pixel
  pcx[8] = static_cast<char>(width - 1);
  pcx[10] = static_cast<char>(height - 1);
  pcx[65] = 1;  // planes
  pcx[66] = static_cast<char>(width);  // bytes per line (even here)
  pcx[68] = 1;  // palette information: colour or grey
  for (uint8_t v : pixels) {
    if (v >= 0xC0) pcx += '\xC1';  // a byte of that value needs a run of one
    pcx += static_cast<char>(v);
  }
  pcx += '\x0C';
  for (int i = 0; i < 256; ++i) pcx += std::string(3, static_cast<char>(i));
  return pcx;
}

// Each column of the picture is one value from top to bottom.
std::vector<uint8_t> Columns(const std::vector<uint8_t>& columns, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), columns.begin(), columns.end());
  return pixels;
}

RunOptions In(const ScratchDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The console of a conversion of one character row of `width` cells whose
// row sampling turns the spinner three times (top, middle, bottom).
std::string OneRowConsole(const std::string& summary, const std::string& report) {
  const std::string progress = "1  (1/1)   ";
  return kBanner + summary + "\n" + "Conversion ... Ligne n°" + progress + "\b-\b\\\b|" +
         std::string(progress.size(), '\b') + std::string(9, '\b') + kClear + report + "\n";
}

TEST(SemigraphicPage, OneBlackAndWhiteCell) {
  // Left column black, right column white: pattern 0x15 (the left blocks) in
  // black on white, character 0x35. From text white on black: SO, white
  // background ESC 0x57, black foreground ESC 0x40; the cell itself goes out
  // when the last run is flushed.
  ScratchDir dir;
  dir.Write("BW.PCX", GreyPcx(2, 3, Columns({0, 255}, 3)));
  const auto result = RunMiralux({"BW", "/M=0,1,1,1"}, In(dir));
  EXPECT_EQ(dir.Read("BW.VDT"), Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35}));
  EXPECT_EQ(result.out, OneRowConsole("Image 'BW.PCX' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)",
                                      "7 codes (0.1s) [█      █] dans 'BW.VDT'"));
}

TEST(SemigraphicPage, TwoCellsShareTheRunsColours) {
  // Cell 1 is white all over: with OG its pattern becomes 0 and, the run of
  // cell 0 being black on white, it takes the run's black foreground, so the
  // mosaic space needs no attribute code and goes out with the run.
  ScratchDir dir;
  dir.Write("TWO.PCX", GreyPcx(4, 3, Columns({0, 255, 255, 255}, 3)));
  const auto result = RunMiralux({"TWO", "/M=0,1,2,1"}, In(dir));
  EXPECT_EQ(dir.Read("TWO.VDT"), Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35, 0x20}));
  // 3 black and 9 white blocks of 12: 25 % and 75 %.
  EXPECT_NE(result.out.find("8 codes (0.1s) [▓      █] dans 'TWO.VDT'\n"), std::string::npos)
      << result.out;
}

TEST(SemigraphicPage, OneRowGradientOfEightLevels) {
  // Cells of the levels 0..7. The black cell writes nothing (OV is on with
  // V). Then HT to column 1, SO and the blue background for a mosaic space,
  // and for each next level the previous space and the new background:
  // red 0x51, magenta 0x55, green 0x52, cyan 0x56, yellow 0x53, white 0x57.
  ScratchDir dir;
  std::vector<uint8_t> columns;
  for (uint8_t v : {0, 40, 70, 100, 130, 170, 200, 255}) columns.insert(columns.end(), {v, v});
  dir.Write("GRAD.PCX", GreyPcx(16, 3, Columns(columns, 3)));
  const auto result = RunMiralux({"GRAD", "/M=0,1,8,1"}, In(dir));
  EXPECT_EQ(dir.Read("GRAD.VDT"),
            Bytes({0x0C, 0x09, 0x0E, 0x1B, 0x54, 0x20, 0x1B, 0x51, 0x20, 0x1B, 0x55, 0x20, 0x1B, 0x52,
                   0x20, 0x1B, 0x56, 0x20, 0x1B, 0x53, 0x20, 0x1B, 0x57, 0x20}));
  EXPECT_EQ(result.out,
            OneRowConsole("Image 'GRAD.PCX' 16x3x256 => 16x3 => 16x3 (Semi-Graph.)",
                          "24 codes (0.2s) [▒▒▒▒▒▒▒▒] dans 'GRAD.VDT'"));
}

TEST(SemigraphicPage, TestRunLeavesNoFile) {
  ScratchDir dir;
  dir.Write("BW.PCX", GreyPcx(2, 3, Columns({0, 255}, 3)));
  const auto result = RunMiralux({"BW", "/M=0,1,1,1", "/T+"}, In(dir));
  EXPECT_FALSE(dir.Exists("BW.VDT"));
  EXPECT_NE(result.out.find("7 codes (0.1s) [█      █] dans 'BW.VDT' ─── TEST ───\n"),
            std::string::npos)
      << result.out;
}

TEST(SemigraphicPage, AnOutputThatCannotBeCreated) {
  ScratchDir dir;
  dir.Write("BW.PCX", GreyPcx(2, 3, Columns({0, 255}, 3)));
  // The check passes (the file does not exist) but nothing can be created in
  // /proc (an item beginning with "/" would be an option, hence the relative path).
  const std::string in_proc = std::filesystem::relative("/proc", dir.path()).string() + "/NOPE";
  const auto result = RunMiralux({"BW", in_proc, "/M=0,1,1,1"}, In(dir));
  EXPECT_NE(result.out.find(kClear + "Sauvegarde impossible\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("codes ("), std::string::npos);
}

}  // namespace
}  // namespace miralux
