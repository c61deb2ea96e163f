// A picture that is not a PCX file, given to the program as a user would:
// the companion prepares it in a process of its own and the page is the one
// the two commands by hand make; a damaged picture, a companion that is
// missing or fails, and a file of no known format each end the run with one
// line and status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using ::testing::HasSubstr;
using testing::InDir;
using testing::kAnyText;
using testing::kBanner;
using testing::Line;
using testing::ProgramResult;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

namespace fs = std::filesystem;

constexpr int kStoppedOnError = 1;

// The companion's test pictures.
std::string PrepPicture(const std::string& name) {
  const fs::path path = fs::path(MIRALUX_TEST_DATA).parent_path().parent_path() / "prep" / "data" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The companion built beside the program.
std::string BuiltCompanion() { return (fs::path(MIRALUX_BINARY).parent_path() / "miralux-prep").string(); }

// A run in `dir` whose working files go under dir/tmp, checked empty after.
ProgramResult RunIn(const ScratchDir& dir, const std::vector<std::string>& args, int status = 0,
                    const std::string& expect_err = "") {
  fs::create_directories(dir.File("tmp"));
  RunOptions options = InDir(dir);
  options.env = {"TMPDIR=" + dir.File("tmp")};
  options.expect_status = status;
  options.expect_err = expect_err;
  ProgramResult result = RunMiralux(args, options);
  EXPECT_TRUE(fs::is_empty(dir.File("tmp"))) << "working files left behind";
  return result;
}

struct OneStepCase {
  const char* picture;
  std::vector<std::string> options;  // the converter's
  std::vector<std::string> prep;     // what the companion must be given for them
  const char* summary;
};

// One step gives the page of the two steps by hand, and the summary line
// names the picture as given, at its own size.
TEST(OneStepProgram, APictureIsPreparedForTheRunsWindowAndMode) {
  const OneStepCase cases[] = {
      {"camera.png", {}, {"--for", "semigraphic", "--window", "0,1,40,24"},
       "Image 'CAMERA.PNG' 240x240x256 => 320x240 => 80x72 (Semi-Graph.)"},
      {"coffee.jpg", {"/D+", "/M=2,3,20,10"}, {"--for", "drcs", "--window", "2,3,20,10"},
       "Image 'COFFEE.JPG' 320x213x256 => 160x100 => 160x100 (DRCS)"},
      {"horse.gif", {"/M=,,10,6"}, {"--for", "semigraphic", "--window", "0,1,10,6"},
       "Image 'HORSE.GIF' 293x240x256 => 80x60 => 20x18 (Semi-Graph.)"},
  };
  for (const OneStepCase& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    dir.Write(c.picture, PrepPicture(c.picture));
    std::vector<std::string> args = {c.picture, "ONE"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult one = RunIn(dir, args);
    EXPECT_EQ(Line(one.out, 1), c.summary);

    RunOptions prep = InDir(dir);
    prep.program = BuiltCompanion();
    std::vector<std::string> prep_args = {c.picture, "TWO.PCX"};
    prep_args.insert(prep_args.end(), c.prep.begin(), c.prep.end());
    RunMiralux(prep_args, prep);
    args[0] = "TWO.PCX";
    args[1] = "TWO";
    RunIn(dir, args);
    ASSERT_TRUE(dir.Exists("ONE.VDT"));
    EXPECT_EQ(dir.Read("ONE.VDT"), dir.Read("TWO.VDT"));
  }
}

// What is not a picture the companion reads stays the PCX reader's to
// refuse, in its own words, and the companion is never run for it.
TEST(OneStepProgram, OtherFilesKeepThePcxReadersMessages) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"NOTE.TXT", "Hello, Minitel\n", "fichier PCX non reconnu"},
      {"BM.BMP", "BM is also how a text may begin\n", "fichier PCX non reconnu"},
      {"P2.TXT", "P2P networks\n", "fichier PCX non reconnu"},
      {"EMPTY.JPG", "", "fichier PCX non reconnu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write(c.name, c.bytes);
    const ProgramResult r = RunIn(dir, {c.name}, kStoppedOnError);
    EXPECT_EQ(r.out, kBanner + c.message + "\n");
  }
}

TEST(OneStepProgram, ADamagedPictureStopsTheRunWithTheCompanionsReason) {
  ScratchDir dir;
  const std::string jpeg = PrepPicture("coffee.jpg");
  dir.Write("CUT.JPG", jpeg.substr(0, jpeg.size() / 3));
  const ProgramResult r = RunIn(dir, {"CUT.JPG"}, kStoppedOnError, kAnyText);
  EXPECT_EQ(r.out, kBanner + "miralux-prep : image non pr\xC3\xA9par\xC3\xA9" "e (code 1)\n");
  EXPECT_THAT(r.err, HasSubstr("damaged or truncated picture"));
  EXPECT_FALSE(dir.Exists("CUT.VDT"));
}

// The program alone in a directory of its own, with a companion beside it
// or none, and PATH as given.
class LoneProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.File("bin"));
    fs::copy_file(MIRALUX_BINARY, dir_.File("bin/miralux"));
    dir_.Write("coffee.jpg", PrepPicture("coffee.jpg"));
  }
  void Companion(const std::string& script) {
    dir_.Write("bin/miralux-prep", "#!/bin/sh\n" + script + "\n");
    fs::permissions(dir_.File("bin/miralux-prep"), fs::perms::owner_all);
  }
  ProgramResult Run(const std::string& path, int status, const std::string& err = kAnyText) {
    RunOptions options = InDir(dir_);
    options.program = dir_.File("bin/miralux");
    options.env = {"PATH=" + path};
    options.expect_status = status;
    options.expect_err = err;
    return RunMiralux({"coffee.jpg"}, options);
  }
  ScratchDir dir_;
};

TEST_F(LoneProgram, AMissingCompanionIsAProgramNotFound) {
  // Not beside the program, nowhere along PATH; a relative PATH entry would
  // take it from the picture's directory and is passed over.
  fs::copy_file(BuiltCompanion(), dir_.File("miralux-prep"));
  const ProgramResult r = Run(".:bin-none:", kStoppedOnError, "");
  EXPECT_EQ(r.out, kBanner + "miralux-prep : Erreur DOS n\xC2\xB0 2 : fichier non trouv\xC3\xA9\n");
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
}

TEST_F(LoneProgram, TheCompanionIsFoundAlongPath) {
  fs::create_directories(dir_.File("tools"));
  fs::create_symlink(BuiltCompanion(), dir_.File("tools/miralux-prep"));
  const ProgramResult r = Run("/nowhere:" + dir_.File("tools"), 0, "");
  EXPECT_EQ(Line(r.out, 1), "Image 'COFFEE.JPG' 320x213x256 => 320x240 => 80x72 (Semi-Graph.)");
  EXPECT_TRUE(dir_.Exists("COFFEE.VDT"));
}

TEST_F(LoneProgram, AFailingCompanionStopsTheRun) {
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"echo 'miralux-prep: out of luck' >&2; exit 3", "miralux-prep : image non pr\xC3\xA9par\xC3\xA9" "e (code 3)"},
      {"kill -SEGV $$", "miralux-prep : arr\xC3\xAAt\xC3\xA9 par le signal 11"},
      {"echo 'all went well'", "miralux-prep : r\xC3\xA9ponse non reconnue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Companion(c.script);
    const ProgramResult r = Run("/usr/bin:/bin", kStoppedOnError);
    EXPECT_EQ(r.out, kBanner + c.line + "\n");
    EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
  }
}

// The companion gets the picture as a file name that cannot read as an
// option, its output in a private directory, and nothing on its input.
TEST_F(LoneProgram, TheCompanionsArgumentsAndInput) {
  Companion("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/../args\"\n"
            "cat > \"$(dirname \"$0\")/../input\"; exit 1");
  dir_.Write("-x.jpg", PrepPicture("coffee.jpg"));
  RunOptions options = InDir(dir_, "what the run reads");
  options.program = dir_.File("bin/miralux");
  options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + dir_.path()};
  options.expect_status = kStoppedOnError;
  RunMiralux({"/D+", "/M=1,2,30,20", "-x.jpg"}, options);
  const std::string args = dir_.Read("args");
  EXPECT_THAT(args, ::testing::MatchesRegex("--for\ndrcs\n--window\n1,2,30,20\n--print-size\n--\n"
                                            "\\./-x\\.jpg\n" + dir_.path() + "/miralux-[^/]+/PICTURE\\.PCX\n"));
  EXPECT_EQ(dir_.Read("input"), "");
  // A colour page asks for the colour picture: the mosaic page, and the
  // DRCS page in two colours a cell (/DG+); the lit/unlit DRCS page has no
  // colour form.
  struct Case {
    std::vector<std::string> options;
    const char* head;
  };
  const Case cases[] = {
      {{"/CO+"}, "--for\nsemigraphic\n--window\n0,1,40,24\n--print-size\n--colour\n"},
      {{"/DG+", "/CO+"}, "--for\ndrcs\n--window\n0,1,40,24\n--print-size\n--colour\n"},
      {{"/CO+", "/DG+"}, "--for\ndrcs\n--window\n0,1,40,24\n--print-size\n--colour\n"},
      {{"/D+", "/CO+"}, "--for\ndrcs\n--window\n0,1,40,24\n--print-size\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("-x.jpg");
    SCOPED_TRACE(c.options.front() + (c.options.size() > 1 ? " " + c.options.back() : ""));
    RunMiralux(args, options);
    EXPECT_THAT(dir_.Read("args"), ::testing::MatchesRegex(std::string(c.head) + "--\n\\./-x\\.jpg\n.*"));
  }
}

}  // namespace
}  // namespace miralux
