// Whole semigraphic conversions of tiny pictures, run as a user would; the
// expected bytes are worked out by hand from the encoder's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/byte_text.h"
#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::RunMiralux;
using testing::GreyColumnsPcx;
using testing::InDir;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;


// The console of a conversion of one character row of `width` cells whose
// row sampling turns the spinner three times (top, middle, bottom).
std::string OneRowConsole(const std::string& summary, const std::string& report) {
  const std::string progress = "1  (1/1)   ";
  return kBanner + summary + "\n" + "Conversion ... Ligne n°" + progress + "\b-\b\\\b|" +
         std::string(progress.size(), '\b') + std::string(9, '\b') + kClearedLine + report + "\n";
}

TEST(SemigraphicPage, OneBlackAndWhiteCell) {
  // Left column black, right column white: pattern 0x15 (the left blocks) in
  // black on white, character 0x35. From text white on black: SO, white
  // background ESC 0x57, black foreground ESC 0x40; the cell itself goes out
  // when the last run is flushed.
  ScratchDir dir;
  dir.Write("BW.PCX", GreyColumnsPcx({0, 255}, 3));
  const auto result = RunMiralux({"BW", "/M=0,1,1,1"}, InDir(dir));
  EXPECT_EQ(dir.Read("BW.VDT"), Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35}));
  EXPECT_EQ(result.out, OneRowConsole("Image 'BW.PCX' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)",
                                      "7 codes (0.1s) [█      █] dans 'BW.VDT'"));
}

TEST(SemigraphicPage, APipeGetsTheSummaryAndTheReportLinesAsTheyAre) {
  // Nobody watches a pipe: the progress is left out, the lines stay byte for
  // byte; MIRALUX_PROGRESS chooses either way.
  ScratchDir dir;
  dir.Write("BW.PCX", GreyColumnsPcx({0, 255}, 3));
  const std::string summary = "Image 'BW.PCX' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)";
  const std::string report = "7 codes (0.1s) [█      █] dans 'BW.VDT'";
  const std::string lines = kBanner + summary + "\n" + report + "\n";
  const struct {
    bool progress_always;
    const char* variable;
    std::string out;
  } cases[] = {
      {false, "", lines},
      {false, "MIRALUX_PROGRESS=never", lines},
      {false, "MIRALUX_PROGRESS=sometimes", lines},  // not a choice: the output decides
      {false, "MIRALUX_PROGRESS=always", OneRowConsole(summary, report)},
      {true, "MIRALUX_PROGRESS=never", lines},
  };
  for (const auto& c : cases) {
    RunOptions options = InDir(dir);
    options.progress_always = c.progress_always;
    if (*c.variable != '\0') options.env = {c.variable};
    const auto result = RunMiralux({"BW", "/M=0,1,1,1"}, options);
    EXPECT_EQ(result.out, c.out) << c.variable;
    EXPECT_EQ(dir.Read("BW.VDT"), Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35})) << c.variable;
  }
}

TEST(SemigraphicPage, AFullPathAsTheRulesOfNamesHaveIt) {
  // The picture by its full path, with or without "--": the page goes to the
  // current directory under the picture's name; a full output path is kept.
  ScratchDir dir;
  dir.Write("pics/bw.pcx", GreyColumnsPcx({0, 255}, 3));
  const std::string page = Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35});
  for (const auto& args : std::vector<std::vector<std::string>>{
           {dir.File("pics/bw.pcx"), "/M=0,1,1,1"}, {"/M=0,1,1,1", "--", dir.File("pics/bw")}}) {
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(dir.Read("BW.VDT"), page) << args[0];
    std::filesystem::remove(dir.File("BW.VDT"));
  }
  std::filesystem::create_directories(dir.File("out"));
  RunMiralux({dir.File("pics/bw"), dir.File("out/page"), "/M=0,1,1,1"}, InDir(dir));
  EXPECT_EQ(dir.Read("out/PAGE.VDT"), page);
}

TEST(SemigraphicPage, TwoCellsShareTheRunsColours) {
  // Cell 1 is white all over: with OG its pattern becomes 0 and, the run of
  // cell 0 being black on white, it takes the run's black foreground, so the
  // mosaic space needs no attribute code and goes out with the run.
  ScratchDir dir;
  dir.Write("TWO.PCX", GreyColumnsPcx({0, 255, 255, 255}, 3));
  const auto result = RunMiralux({"TWO", "/M=0,1,2,1"}, InDir(dir));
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
  dir.Write("GRAD.PCX", GreyColumnsPcx(columns, 3));
  const auto result = RunMiralux({"GRAD", "/M=0,1,8,1"}, InDir(dir));
  EXPECT_EQ(dir.Read("GRAD.VDT"),
            Bytes({0x0C, 0x09, 0x0E, 0x1B, 0x54, 0x20, 0x1B, 0x51, 0x20, 0x1B, 0x55, 0x20, 0x1B, 0x52,
                   0x20, 0x1B, 0x56, 0x20, 0x1B, 0x53, 0x20, 0x1B, 0x57, 0x20}));
  EXPECT_EQ(result.out,
            OneRowConsole("Image 'GRAD.PCX' 16x3x256 => 16x3 => 16x3 (Semi-Graph.)",
                          "24 codes (0.2s) [▒▒▒▒▒▒▒▒] dans 'GRAD.VDT'"));
}

TEST(SemigraphicPage, TestRunLeavesNoFile) {
  ScratchDir dir;
  dir.Write("BW.PCX", GreyColumnsPcx({0, 255}, 3));
  const auto result = RunMiralux({"BW", "/M=0,1,1,1", "/T+"}, InDir(dir));
  EXPECT_FALSE(dir.Exists("BW.VDT"));
  EXPECT_NE(result.out.find("7 codes (0.1s) [█      █] dans 'BW.VDT' ─── TEST ───\n"),
            std::string::npos)
      << result.out;
}

TEST(SemigraphicPage, AnOlderPageSurvivesAFullDiskAndIsReplacedWholeLater) {
  ScratchDir dir;
  dir.Write("BW.PCX", GreyColumnsPcx({0, 255}, 3));
  dir.Write("BW.VDT", "an older page, longer than the new one");
  const std::string page = Bytes({0x0C, 0x0E, 0x1B, 0x57, 0x1B, 0x40, 0x35});
  // Room for 4 of the 7 codes: the write fails after the report line.
  RunOptions full = InDir(dir);
  full.file_size_limit = 4;
  full.expect_status = 1;
  full.expect_err = "miralux: BW\\.VDT: File too large\n";  // the system's word for the limit
  auto result = RunMiralux({"BW", "/M=0,1,1,1"}, full);
  EXPECT_TRUE(result.out.ends_with("7 codes (0.1s) [█      █] dans 'BW.VDT'\nSauvegarde impossible\n"))
      << result.out;
  EXPECT_EQ(dir.Read("BW.VDT"), "an older page, longer than the new one");
  // With room, the page replaces the older one whole, and nothing is left beside it.
  result = RunMiralux({"BW", "/M=0,1,1,1"}, InDir(dir));
  EXPECT_EQ(dir.Read("BW.VDT"), page);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"BW.PCX", "BW.VDT"}));
}

TEST(SemigraphicPage, AnOutputThatCannotBeCreated) {
  ScratchDir dir;
  dir.Write("BW.PCX", GreyColumnsPcx({0, 255}, 3));
  // The check passes (the file does not exist) but nothing can be created in
  // /proc. The name is a full path: the program gives the extension in upper case.
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  options.expect_err = "miralux: /proc/NOPE\\.VDT: No such file or directory\n";
  const auto result = RunMiralux({"BW", "/proc/NOPE", "/M=0,1,1,1"}, options);
  EXPECT_NE(result.out.find(kClearedLine + "Sauvegarde impossible\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("codes ("), std::string::npos);
}

}  // namespace
}  // namespace miralux
