// What the program writes, as a user meets it: outputs whose names are taken
// by a FIFO, a device or a symbolic link, a disk that fills up (a file-size
// limit, which raises SIGXFSZ) and a console nobody reads (SIGPIPE).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

namespace fs = std::filesystem;

using testing::InDir;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

std::vector<std::string> Entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The one-cell page of BW.PCX: clear, black mosaic cell.
const std::string kPage("\x0C\x0E\x1B\x57\x1B\x40\x35", 7);

TEST(OutputFiles, ANameTakenByAFifoOrADeviceIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // makes the entry at that path
    fs::file_type type;
  };
  std::vector<Case> cases = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"a link to /dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); },
       fs::file_type::character},
  };
  if (::geteuid() == 0) {  // run as root, a device named like the page
    cases.push_back({"a device node",
                     [](const std::string& path) {
                       ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);  // as /dev/full
                     },
                     fs::file_type::character});
  }
  struct Output {
    std::vector<std::string> args;
    const char* name;     // the output taken
    const char* message;  // how the console ends
    const char* err;      // standard error: the reason, where the message has one
  };
  const Output outputs[] = {
      {{"BW", "/M=0,1,1,1"}, "BW.VDT", "Fichier de sauvegarde invalide\n", "miralux: BW\\.VDT: not a regular file\n"},
      {{"BW", "/M=0,1,1,1", "/D+", "/MT=3"}, "BW.DRC", "(DRCS à part)\nSauvegarde du DRCS impossible\n",
       "miralux: BW\\.DRC: not a regular file\n"},
      {{"BW", "/M=0,1,1,1", "/PCX+"}, "MIRALUX.PCX", "Impossible de créer un fichier temporaire!\n", ""},
      {{"BW", "/CFG"}, "BW.CFG", "Impossible de sauver les options!\n", ""},
  };
  for (const Case& c : cases) {
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(c.what) + " as " + output.name);
      ScratchDir dir;
      dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
      c.make(dir.File(output.name));
      RunOptions run = InDir(dir);
      run.env = {"PATH=/nonexistent"};
      run.expect_status = 1;
      run.expect_err = output.err;
      const auto result = RunMiralux(output.args, run);
      EXPECT_TRUE(result.out.ends_with(output.message)) << result.out;
      EXPECT_EQ(fs::status(dir.File(output.name)).type(), c.type);
      if (std::string(output.name) != "BW.VDT") {  // no half of a pair either
        EXPECT_FALSE(dir.Exists("BW.VDT"));
      }
      std::vector<std::string> expected = {"BW.PCX", output.name};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Entries(dir), expected);
    }
  }
}

TEST(OutputFiles, ALinkedPageIsReplacedThroughItsLink) {
  ScratchDir dir;
  dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
  dir.Write("pages/bw.vdt", "the old page");
  fs::create_symlink("pages/bw.vdt", dir.File("BW.VDT"));
  RunMiralux({"BW", "/M=0,1,1,1"}, InDir(dir));
  EXPECT_TRUE(fs::is_symlink(dir.File("BW.VDT")));
  EXPECT_EQ(dir.Read("pages/bw.vdt"), kPage);
}

TEST(OutputFiles, AFileSizeLimitFailsTheSaveAndLeavesNothingBehind) {
  // The limit raises SIGXFSZ at the first write beyond it: the program takes
  // it as a failed write, reports it and ends through its exit chain.
  struct Case {
    std::vector<std::string> args;
    const char* message;
    const char* err;
  };
  const Case cases[] = {
      {{"BW", "/M=0,1,1,1"}, "Sauvegarde impossible\n", "miralux: BW\\.VDT: File too large\n"},
      {{"BW", "/M=0,1,1,1", "/D+", "/MT=3"}, "Sauvegarde impossible\n", "miralux: BW\\.VDT: File too large\n"},
      {{"BW", "/M=0,1,1,1", "/PCX+"}, "Sauvegarde impossible\n", "miralux: MIRALUX\\.PCX: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDir dir;
    dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
    RunOptions run = InDir(dir);
    run.file_size_limit = 2;  // the smallest page here has 3 bytes
    run.expect_status = 1;
    run.expect_err = c.err;
    const auto result = RunMiralux(c.args, run);
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"BW.PCX"});
  }
}

TEST(OutputFiles, AConsoleNobodyReadsDoesNotStopTheRun) {
  // `miralux BW | true`: the console lines are lost, the page is saved.
  ScratchDir dir;
  dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
  RunOptions run = InDir(dir);
  run.stdout_closed = true;
  EXPECT_EQ(RunMiralux({"BW", "/M=0,1,1,1"}, run).status, 0);
  EXPECT_EQ(dir.Read("BW.VDT"), kPage);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"BW.PCX", "BW.VDT"}));
}

}  // namespace
}  // namespace miralux
