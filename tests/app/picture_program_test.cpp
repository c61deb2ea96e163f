// Pictures given to the program as a user would: the summary line of every
// kind of PCX file, the one message line of every refused file, the ways a
// picture's name may be typed, and the display rate of the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::RunMiralux;
using testing::InDir;
using testing::kBanner;
using testing::Line;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;


// The PCX fixtures of the picture tests (written by netpbm and ImageMagick,
// see their README), beside this directory's own data.
std::string PictureFixture(const std::string& name) {
  const std::filesystem::path tests = std::filesystem::path(MIRALUX_TEST_DATA).parent_path().parent_path();
  const std::filesystem::path path = tests / "picture" / "data" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A little-endian word into a header.
void PutWord(std::string& pcx, std::size_t offset, uint16_t value) {
  pcx[offset] = static_cast<char>(value & 0xFF);
  pcx[offset + 1] = static_cast<char>(value >> 8);
}

TEST(PictureProgram, TheSummaryLineOfEveryKindOfPicture) {
  struct Case {
    const char* file;
    std::vector<std::string> options;
    const char* summary;
    const char* output;
  };
  // A long name is kept whole, for the page's name too.
  const Case cases[] = {
      {"two_1bit_1plane.pcx", {}, "Image 'two_1bit_1plane.pcx' 13x5x2 => 13x5 => 80x72 (Semi-Graph.)",
       "two_1bit_1plane.VDT"},
      {"four_1bit_2planes.pcx", {}, "Image 'four_1bit_2planes.pcx' 13x5x4 => 13x5 => 80x72 (Semi-Graph.)",
       "four_1bit_2planes.VDT"},
      {"four_2bit_1plane.pcx", {}, "Image 'four_2bit_1plane.pcx' 13x5x4 => 13x5 => 80x72 (Semi-Graph.)",
       "four_2bit_1plane.VDT"},
      {"sixteen_1bit_4planes.pcx", {},
       "Image 'sixteen_1bit_4planes.pcx' 21x6x16 => 21x6 => 80x72 (Semi-Graph.)", "sixteen_1bit_4planes.VDT"},
      {"sixteen_4bit_1plane.pcx", {},
       "Image 'sixteen_4bit_1plane.pcx' 21x6x16 => 21x6 => 80x72 (Semi-Graph.)", "sixteen_4bit_1plane.VDT"},
      {"colours_8bit_netpbm.pcx", {},
       "Image 'colours_8bit_netpbm.pcx' 37x9x256 => 37x9 => 80x72 (Semi-Graph.)", "colours_8bit_netpbm.VDT"},
      {"colours_8bit_magick.pcx", {},
       "Image 'colours_8bit_magick.pcx' 37x9x256 => 37x9 => 80x72 (Semi-Graph.)", "colours_8bit_magick.VDT"},
      // Three 8-bit planes: read for colour pages only.
      {"four_8bit_3planes.pcx", {"/CO+"},
       "Image 'four_8bit_3planes.pcx' 13x5x16777216 => 13x5 => 80x72 (Semi-Graph.)", "four_8bit_3planes.VDT"},
      // P 2,1,-2,-1 keeps x 2..18 and y 1..4; M 5,1,10,5 gives 20 x 15 samples.
      {"sixteen_4bit_1plane.pcx", {"/P=2,1,-2,-1", "/M=5,1,10,5"},
       "Image 'sixteen_4bit_1plane.pcx' 21x6x16 => 17x4 => 20x15 (Semi-Graph.)", "sixteen_4bit_1plane.VDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    dir.Write(c.file, PictureFixture(c.file));
    std::vector<std::string> args = {c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(Line(result.out, 0) + "\n", kBanner);
    EXPECT_EQ(Line(result.out, 1), c.summary);
    EXPECT_NE(result.out.find(std::string("] dans '") + c.output + "'\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(dir.Exists(c.output));
    EXPECT_EQ(result.status, 0);
  }
}

TEST(PictureProgram, ARefusedPictureEndsTheRunWithOneMessageLine) {
  const std::string two = PictureFixture("two_1bit_1plane.pcx");  // 13 x 5, 1 bit, version 5
  const std::string colours = PictureFixture("colours_8bit_netpbm.pcx");
  auto patched = [](std::string pcx, std::size_t offset, char value) {
    pcx[offset] = value;
    return pcx;
  };
  auto with_word = [](std::string pcx, std::size_t offset, uint16_t value) {
    PutWord(pcx, offset, value);
    return pcx;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
    const char* err = "";  // standard error: the hint for the pictures miralux-prep reads
  };
  const Case cases[] = {
      {"header cut short", two.substr(0, 127), "fichier PCX non reconnu"},
      {"manufacturer 11", patched(two, 0, 11), "fichier PCX non reconnu"},
      {"version 1", patched(two, 1, 1), "version non reconnue"},
      {"encoding 2", patched(two, 2, 2), "type de codage inconnu"},
      {"3 bits per pixel", patched(two, 3, 3), "organisation d'image non reconnue"},
      {"4 bits in 4 planes", patched(patched(two, 3, 4), 65, 4), "organisation d'image non reconnue"},
      {"3 planes (netpbm)", PictureFixture("four_1bit_3planes.pcx"), "organisation d'image non reconnue"},
      {"8 bits in 3 planes (ImageMagick)", PictureFixture("four_8bit_3planes.pcx"),
       "organisation d'image non reconnue",
       "miralux: BAD\\.PCX: a 24-bit PCX picture; make a PCX file of it with: miralux-prep BAD\\.PCX BADG\\.PCX\n"},
      {"width 10241", with_word(two, 8, 10240), "résolution invalide"},
      {"width 0: x max just below x min", with_word(two, 4, 13), "résolution invalide"},
      {"x max further below x min", with_word(two, 4, 14), "résolution invalide"},
      {"height 0", with_word(two, 6, 5), "résolution invalide"},
      {"no palette marker", patched(colours, colours.size() - 769, 0),
       "Palette 256 couleurs non trouvée"},
      {"256 colours in fewer than 769 bytes", colours.substr(0, 600),
       "Palette 256 couleurs non trouvée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("BAD.PCX", c.bytes);
    RunOptions options = InDir(dir);
    options.expect_status = 1;
    options.expect_err = c.err;
    const auto result = RunMiralux({"BAD"}, options);
    EXPECT_EQ(result.out, kBanner + c.message + "\n");
    EXPECT_FALSE(dir.Exists("BAD.VDT"));
  }
}

TEST(PictureProgram, TheHintForATrueColourPictureNamesTheGridOfTheMode) {
  // A DRCS page in two colours a cell reads it; the other DRCS pages are
  // told to prepare it on their own grid.
  ScratchDir dir;
  dir.Write("BAD.PCX", PictureFixture("four_8bit_3planes.pcx"));
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  options.expect_err =
      "miralux: BAD\\.PCX: a 24-bit PCX picture; make a PCX file of it with: miralux-prep --for drcs BAD\\.PCX "
      "BADG\\.PCX\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"BAD", "/D+"}, {"BAD", "/D+", "/CO+"}}) {
    const auto result = RunMiralux(args, options);
    EXPECT_EQ(result.out, kBanner + "organisation d'image non reconnue\n");
  }
  options.expect_status = 0;
  options.expect_err = "";
  EXPECT_EQ(Line(RunMiralux({"BAD", "/D+", "/DG+", "/CO+"}, options).out, 1),
            "Image 'BAD.PCX' 13x5x16777216 => 13x5 => 320x240 (DRCS)");
}

TEST(PictureProgram, APictureThatCannotBeOpened) {
  ScratchDir dir;
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  // The system's reason follows on standard error.
  options.expect_err = "miralux: nothere\\.PCX: No such file or directory\n";
  auto result = RunMiralux({"nothere"}, options);
  EXPECT_EQ(result.out, kBanner + "Ouverture de 'NOTHERE.PCX' impossible\n");
  std::filesystem::create_directory(dir.File("FOLDER.PCX"));
  options.expect_err = "miralux: FOLDER\\.PCX: Is a directory\n";
  result = RunMiralux({"folder"}, options);
  EXPECT_EQ(result.out, kBanner + "Ouverture de 'FOLDER.PCX' impossible\n");
  EXPECT_FALSE(dir.Exists("NOTHERE.VDT"));
  EXPECT_FALSE(dir.Exists("FOLDER.VDT"));
}

TEST(PictureProgram, AFileOfNoKnownFormatGetsNoHint) {
  ScratchDir dir;
  dir.Write("notes.txt", "/D+ /L=,,70\r\n");
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  options.expect_err = "";
  const auto result = RunMiralux({"notes.txt"}, options);
  EXPECT_EQ(result.out, kBanner + "fichier PCX non reconnu\n");
}

TEST(PictureProgram, PictureNamesAsAUserTypesThem) {
  struct Case {
    const char* on_disk;
    const char* typed;
    const char* name;  // as the summary shows it
    const char* output;
  };
  const Case cases[] = {
      {"image1.pcx", "image1", "IMAGE1.PCX", "IMAGE1.VDT"},
      {"holiday_photograph.pcx", "holiday_photograph.pcx", "holiday_photograph.pcx", "holiday_photograph.VDT"},
      // An 8.3 name stands for the one long name it is the form of.
      {"holiday_photograph.pcx", "HOLIDAY_.PCX", "HOLIDAY_.PCX", "HOLIDAY_.VDT"},
      // A picture in a sub-directory: the output goes to the current directory.
      {"pics/image1.pcx", "pics/image1", "PICS/IMAGE1.PCX", "IMAGE1.VDT"},
      {"pics/image1.pcx", "pics\\image1", "PICS\\IMAGE1.PCX", "IMAGE1.VDT"},
  };
  const std::string picture = PictureFixture("two_1bit_1plane.pcx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchDir dir;
    dir.Write(c.on_disk, picture);
    const auto result = RunMiralux({c.typed}, InDir(dir));
    EXPECT_EQ(Line(result.out, 1),
              std::string("Image '") + c.name + "' 13x5x2 => 13x5 => 80x72 (Semi-Graph.)");
    EXPECT_TRUE(dir.Exists(c.output)) << result.out;
    EXPECT_FALSE(dir.Exists(std::string("pics/") + c.output));
  }
}

TEST(PictureProgram, TheReportTimesTheCodesAtTheDisplayRateOfRl) {
  // The same page at 1200, 4800 and 9600 baud (speed codes 0, 1 and 2): 120,
  // 480 and 960 characters a second, tenths rounded half up. Without RL the
  // semigraphic mode shows 1200.
  ScratchDir dir;
  dir.Write("IMAGE1.PCX", PictureFixture("sixteen_4bit_1plane.pcx"));
  const std::regex report(R"((\d+) codes \((\d+\.\d)s\))");
  struct Case {
    const char* option;
    int rate;
  };
  long codes = -1;
  for (const Case& c : {Case{"/RL=1200", 120}, Case{"/RL=4800", 480}, Case{"/RL=9600", 960},
                        Case{"/T+", 120}}) {
    SCOPED_TRACE(c.option);
    const auto result = RunMiralux({"IMAGE1", c.option, "/T+"}, InDir(dir));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.out, match, report)) << result.out;
    const long n = std::stol(match[1]);
    if (codes < 0) codes = n;
    EXPECT_EQ(n, codes) << "the speed changes the page";
    ASSERT_GT(n, 960) << "too few codes to tell the rates apart";
    const long tenths = (20 * n + c.rate) / (2 * c.rate);
    EXPECT_EQ(match[2].str(), std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
  }
}

}  // namespace
}  // namespace miralux
