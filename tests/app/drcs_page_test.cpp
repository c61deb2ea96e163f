// DRCS pages made by the program as a user would: the summary line of the
// modes that take the DRCS grid, and whole conversions of tiny pictures
// whose bytes are worked out by hand from the encoder's and the download
// rules, in the layouts of the MT methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/byte_text.h"
#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::GreyColumnsPcx;
using testing::kClearedLine;
using testing::InDir;
using testing::kBanner;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

// The line after the banner.
std::string SummaryLine(const std::string& out) {
  if (out.compare(0, kBanner.size(), kBanner) != 0) return "<no banner> " + out;
  const std::size_t start = kBanner.size();
  return out.substr(start, out.find('\n', start) - start);
}

TEST(DrcsPage, TheModesOfTheDrcsGridWriteTheirSummaryLine) {
  struct Case {
    std::vector<std::string> options;
    const char* summary;
  };
  const Case cases[] = {
      {{"/D+"}, "Image 'PIC.PCX' 16x3x256 => 16x3 => 320x240 (DRCS)"},
      {{"/D+", "/RD=4,5", "/M=,,10,3"}, "Image 'PIC.PCX' 16x3x256 => 16x3 => 40x15 (DRCS)"},
      // Double width halves the window that fits; TP has no effect on the grid.
      {{"/D+", "/TT=3", "/M=30,1,10,2"}, "Image 'PIC.PCX' 16x3x256 => 16x3 => 40x20 (DRCS)"},
      {{"/PCX+"}, "Image 'PIC.PCX' 16x3x256 => 16x3 => 320x240 (PCX)"},
      {{"/J+"}, "Image 'PIC.PCX' 16x3x256 => 16x3 => 320x240 (JPEG/Photo)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("PIC.PCX", GreyColumnsPcx(std::vector<uint8_t>(16, 128), 3));
    std::vector<std::string> args{"PIC", "/T+"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(SummaryLine(result.out), c.summary) << c.options[0];
  }
}

// A cell of 8 x 10 pixels whose two left columns are white: every row 0xC0.
// No standard glyph is near it, so it takes the first DRCS character, 0x21.
std::string TwoWhiteColumns(int cells_across, int lines) {
  std::vector<uint8_t> columns;
  for (int c = 0; c < cells_across; ++c) columns.insert(columns.end(), {255, 255, 0, 0, 0, 0, 0, 0});
  return GreyColumnsPcx(columns, lines);
}

const std::string kHeader0 = Bytes({0x1F, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49});
const std::string kEndLoading = Bytes({0x1F, 0x5A, 0x5A});
// 0xC0 in every row: bits 110000 001100 000011 000000, three times, then
// 110000 and the dropped 0x40 of the last two bits.
const std::string kTwoColumnsPacked =
    Bytes({0x70, 0x4C, 0x43, 0x40, 0x70, 0x4C, 0x43, 0x40, 0x70, 0x4C, 0x43, 0x40, 0x70});
const std::string kDefinitionOf21 = kHeader0 + Bytes({0x1F, 0x23, 0x21, 0x30}) + kTwoColumnsPacked + kEndLoading;
// The cell 0x21 of the DRCS set after the clearing FF: designation, character.
const std::string kDrcsCell = Bytes({0x1B, 0x28, 0x20, 0x42, 0x21});
const std::string kStandardG0 = Bytes({0x1B, 0x28, 0x40});

// The console of a one-cell picture: eleven sample rows turn the spinner,
// then the cell's column.
std::string OneCellConsole(const std::string& summary, const std::string& report) {
  const std::string progress = "1  (1/1)  (G0:0/94,G1:0/94)   ";
  return kBanner + summary + "\n" + "Conversion ... Ligne n°" + progress + "\b-\b\\\b|\b/\b-\b\\\b|\b/\b-\b\\\b|\b/" +
         " \b" + std::string(progress.size(), '\b') + std::string(9, '\b') + kClearedLine + report + "\n";
}

TEST(DrcsPage, OneCellThatAllocatesACharacter) {
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0"}, InDir(dir));
  // FF, the cell, the standard G0 set back, then the definitions (MT 0).
  const std::string vdt = "\x0C" + kDrcsCell + kStandardG0 + kDefinitionOf21;
  EXPECT_EQ(dir.Read("PIC.VDT"), vdt);
  EXPECT_EQ(result.out, OneCellConsole("Image 'PIC.PCX' 8x10x256 => 8x10 => 8x10 (DRCS)",
                                       "36 codes (0.3s) (G0:1,G1:0) dans 'PIC.VDT'"));
}

TEST(DrcsPage, TwoEqualCellsShareOneCharacter) {
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(2, 10));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,2,1", "/BW=,,0"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C" + kDrcsCell + "\x21" + kStandardG0 + kDefinitionOf21);
  EXPECT_NE(result.out.find(kClearedLine + "37 codes (0.3s) (G0:1,G1:0) dans 'PIC.VDT'\n"), std::string::npos)
      << result.out;
}

TEST(DrcsPage, OneCellDrawnAsAStandardCharacter) {
  // Pixel column 3 lit in every row: the shape of "|" (0x7C), found among
  // the G0 characters; nothing to define.
  ScratchDir dir;
  dir.Write("PIC.PCX", GreyColumnsPcx({0, 0, 0, 255, 0, 0, 0, 0}, 10));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C\x7C");
  EXPECT_NE(result.out.find(kClearedLine + "2 codes (0.0s) (G0:0,G1:0,G?:1) dans 'PIC.VDT'\n"), std::string::npos)
      << result.out;
}

TEST(DrcsPage, TheLayoutsOfTheDownloadMethods) {
  const std::string picture = "\x0C" + kDrcsCell + kStandardG0;
  // The M0 message on row 0: é is SS2 0x42 0x65, ESC H is flashing.
  const std::string message = Bytes({0x1F, 0x40, 0x41}) + "T\x19\x42" "el\x19\x42" "echargement DRCS en cours" +
                              "\x1BH..." + Bytes({0x18, 0x0A});
  const std::string row0_cleared = Bytes({0x1F, 0x40, 0x41, 0x18, 0x0A});
  struct Case {
    std::vector<std::string> options;
    std::string vdt;
  };
  const Case cases[] = {
      {{"/MT=0"}, picture + kDefinitionOf21},
      {{"/MT=0", "/VD+"}, kHeader0 + Bytes({0x1F, 0x23, 0x21, 0x30}) + kEndLoading + picture + kDefinitionOf21},
      // The encoder defines the character just before the cell.
      {{"/MT=1,0"}, "\x0C" + Bytes({0x1B, 0x28, 0x20, 0x42}) + kDefinitionOf21 + "\x21" + kStandardG0},
      // The batch after the last row comes before the pending cell is sent.
      {{"/MT=1,2"}, "\x0C" + kDefinitionOf21 + kDrcsCell + kStandardG0},
      {{"/MT=1,2", "/VD+"}, kHeader0 + Bytes({0x1F, 0x23, 0x21, 0x30}) + kEndLoading + "\x0C" + kDefinitionOf21 +
                                kDrcsCell + kStandardG0},
      // Held back: the definitions first, then the held codes (the cell is
      // still in the encoder's run, flushed with them).
      {{"/MT=1,-1"}, "\x0C" + kDefinitionOf21 + kDrcsCell + kStandardG0},
      {{"/MT=2"}, message + kDefinitionOf21 + row0_cleared + picture},
      {{"/MT=2", "/M0="}, kDefinitionOf21 + picture},
      {{"/MT=2", "/V0+"}, message + kDefinitionOf21 + Bytes({0x1F, 0x40, 0x41, 0x18}) + picture},
      {{"/MT=3"}, picture},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
    std::vector<std::string> args{"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(dir.Read("PIC.VDT"), c.vdt) << c.options[0] << " " << c.options.back();
    EXPECT_EQ(dir.Exists("PIC.DRC"), c.options[0] == "/MT=3") << c.options[0];
  }
}

TEST(DrcsPage, MethodThreeWritesTheDefinitionsApart) {
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0", "/MT=3"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C" + kDrcsCell + kStandardG0);
  EXPECT_EQ(dir.Read("PIC.DRC"), kDefinitionOf21);
  EXPECT_NE(result.out.find(kClearedLine + "36 codes (0.3s) (G0:1,G1:0) dans 'PIC.VDT'(DRCS à part)\n"),
            std::string::npos)
      << result.out;
}

TEST(DrcsPage, MethodOneWithoutBatchesDefinesEachCharacterOnce) {
  // Two text rows of the same shape: the encoder defines 0x21 before the
  // first cell; the row starts have nothing left to define.
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 20));
  RunMiralux({"PIC", "/D+", "/M=0,1,1,2", "/BW=,,0", "/MT=1,0"}, InDir(dir));
  const std::string vdt = dir.Read("PIC.VDT");
  const std::string definition = Bytes({0x1F, 0x23, 0x21, 0x30});
  const std::size_t first = vdt.find(definition);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(vdt.find(definition, first + 1), std::string::npos);
  EXPECT_EQ(vdt.find(kHeader0, vdt.find(kHeader0) + 1), std::string::npos);
}

TEST(DrcsPage, TestRunAndFilesThatCannotBeCreated) {
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
  auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0", "/T+"}, InDir(dir));
  EXPECT_FALSE(dir.Exists("PIC.VDT"));
  EXPECT_NE(result.out.find("36 codes (0.3s) (G0:1,G1:0) dans 'PIC.VDT' ─── TEST ───\n"), std::string::npos)
      << result.out;

  // A .DRC name taken by a directory: page and definitions are one pair, so
  // the older page stays too.
  dir.Write("PIC.VDT", "the old page");
  std::filesystem::create_directory(dir.File("PIC.DRC"));
  RunOptions failing = InDir(dir);
  failing.expect_status = 1;  // the run stopped on an error message
  failing.expect_err = "miralux: PIC\\.DRC: Is a directory\n";
  result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0", "/MT=3"}, failing);
  EXPECT_NE(result.out.find("(DRCS à part)\nSauvegarde du DRCS impossible\n"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("PIC.VDT"), "the old page");

  // With room for both, both are written.
  std::filesystem::remove(dir.File("PIC.DRC"));
  result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0", "/MT=3"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C" + kDrcsCell + kStandardG0);
  EXPECT_TRUE(dir.Exists("PIC.DRC"));
}

TEST(DrcsPage, ThePairOfAFullDiskLeavesTheOldPair) {
  // The disk takes the page but not the definitions: neither replaces the old pair.
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
  dir.Write("PIC.VDT", "the old page");
  dir.Write("PIC.DRC", "the old definitions");
  RunOptions full_disk = InDir(dir);
  full_disk.file_size_limit = 20;  // of the 36 codes, the page has 9, the definitions 27
  full_disk.expect_status = 1;
  full_disk.expect_err = "miralux: PIC\\.DRC: File too large\n";
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0", "/MT=3"}, full_disk);
  EXPECT_TRUE(result.out.ends_with("(DRCS à part)\nSauvegarde du DRCS impossible\n")) << result.out;
  EXPECT_EQ(dir.Read("PIC.VDT"), "the old page");
  EXPECT_EQ(dir.Read("PIC.DRC"), "the old definitions");
  std::vector<std::string> left;  // no temporary file stays behind
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PIC.DRC", "PIC.PCX", "PIC.VDT"}));
}

TEST(DrcsPage, AFailedSaveLeavesTheOldPageWhole) {
  ScratchDir dir;
  dir.Write("PIC.PCX", TwoWhiteColumns(1, 10));
  dir.Write("PIC.VDT", "the old page");
  RunOptions full_disk = InDir(dir);
  full_disk.file_size_limit = 0;
  full_disk.expect_status = 1;
  full_disk.expect_err = "miralux: PIC\\.VDT: File too large\n";
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0"}, full_disk);
  EXPECT_TRUE(result.out.ends_with("dans 'PIC.VDT'\nSauvegarde impossible\n")) << result.out;
  EXPECT_EQ(dir.Read("PIC.VDT"), "the old page");
  std::vector<std::string> left;  // no temporary file stays behind
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PIC.PCX", "PIC.VDT"}));
}

TEST(DrcsPage, AnAllWhitePictureNeedsNoCharacter) {
  ScratchDir dir;
  dir.Write("PIC.PCX", GreyColumnsPcx(std::vector<uint8_t>(24, 255), 20));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,1,3,2"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT").find('\x1F'), std::string::npos);  // no definition, no blanking
  EXPECT_NE(result.out.find(" codes ("), std::string::npos);
  EXPECT_NE(result.out.find("s) (G0:0,G1:0) dans 'PIC.VDT'\n"), std::string::npos) << result.out;
}

TEST(DrcsPage, DoubleSizeCellsComeFromNoMosaicSet) {
  // The left half white: the contiguous mosaic of the left blocks (0x35)
  // at normal size. The terminal draws mosaics at normal size only, so at
  // double size the cell takes a DRCS character of set 0 instead.
  ScratchDir dir;
  dir.Write("PIC.PCX", GreyColumnsPcx({255, 255, 255, 255, 0, 0, 0, 0}, 10));
  RunMiralux({"PIC", "/D+", "/M=0,1,1,1", "/BW=,,0"}, InDir(dir));
  EXPECT_EQ(dir.Read("PIC.VDT"), Bytes({0x0C, 0x0E, 0x35}));
  const auto result = RunMiralux({"PIC", "/D+", "/M=0,2,1,1", "/BW=,,0", "/TT=3"}, InDir(dir));
  const std::string vdt = dir.Read("PIC.VDT");
  EXPECT_EQ(vdt.find('\x0E'), std::string::npos) << "no SO";
  EXPECT_EQ(vdt.find(Bytes({0x1B, 0x29})), std::string::npos) << "no G1 designation";
  EXPECT_NE(vdt.find(kHeader0 + Bytes({0x1F, 0x23, 0x21, 0x30})), std::string::npos);
  EXPECT_NE(result.out.find("(G0:1,G1:0) dans 'PIC.VDT'"), std::string::npos) << result.out;
}

TEST(DrcsPage, RollModeScrollsByTheHeightOfATextRow) {
  // A black picture writes no cell over the cleared screen; each text row
  // below row 24 is preceded by one line feed, two with double height.
  struct Case {
    std::vector<std::string> options;
    std::string vdt;
  };
  const std::string enter = Bytes({0x1B, 0x3A, 0x69, 0x43});
  const std::string leave = Bytes({0x1B, 0x3A, 0x6A, 0x43});
  const Case cases[] = {
      {{"/M=0,1,2,26"}, "\x0C" + enter + "\x0A\x0A" + leave},
      {{"/M=0,1,2,13", "/TT=1"}, "\x0C" + enter + "\x0A\x0A" + leave},
      {{"/M=0,1,2,14", "/TT=1"}, "\x0C" + enter + "\x0A\x0A\x0A\x0A" + leave},
      {{"/M=0,1,2,24"}, "\x0C"},
      // Codes held back are sent before roll mode is left.
      {{"/M=0,1,2,26", "/MT=1,-30"}, "\x0C" + enter + "\x0A\x0A" + leave},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("PIC.PCX", GreyColumnsPcx(std::vector<uint8_t>(16, 0), 30));
    std::vector<std::string> args{"PIC", "/D+"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunMiralux(args, InDir(dir));
    EXPECT_EQ(dir.Read("PIC.VDT"), c.vdt) << c.options[0];
  }
}

}  // namespace
}  // namespace miralux
