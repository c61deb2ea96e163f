// Option files as a user meets them: saved with /CFG, listed with /LST, read
// back on the next run, from the current directory, next to the program or
// along PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::RunMiralux;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kIgnored = "    <== Option ignorée par /CFG";
const std::string kCurrent = "    <== Nom du fichier PCX courant";

// A run in dir (or its sub-directory) that finds no option file along PATH
// or in a user's configuration directory.
RunOptions Isolated(const ScratchDir& dir, const std::string& sub = "") {
  RunOptions options;
  options.cwd = sub.empty() ? dir.path() : dir.File(sub);
  options.env = {"PATH=/nonexistent", "XDG_CONFIG_HOME=/nonexistent"};
  return options;
}

// Its console output; the run must end with `status`.
std::string RunIn(const ScratchDir& dir, const std::vector<std::string>& args, int status = 0) {
  RunOptions options = Isolated(dir);
  options.expect_status = status;
  return RunMiralux(args, options).out;
}

TEST(OptionFiles, SavedOptionsAreUsedByTheNextRun) {
  ScratchDir dir;
  EXPECT_EQ(RunIn(dir, {"IMAGE1.PCX", "/L=,,70", "/D+", "/M=,,18,12", "/CFG"}),
            kBanner + "Sauvegarde des options ... 3 option(s) dans 'IMAGE1.CFG'\n");
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "/L=,,70\r\n/D+\r\n/M=,,18,12\r\nIMAGE1.PCX\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST"}), kBanner +
                                              "Liste des options ... 3 option(s)\n"
                                              "/L=,,70\n/D+\n/M=,,18,12\n"
                                              "IMAGE1.PCX" + kCurrent + "\n");
  // Saving again merges: each option once, with its latest value.
  RunIn(dir, {"IMAGE1", "/D-", "/T+", "/CFG"});
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "/L=,,70\r\n/M=,,18,12\r\n/D-\r\n/T+\r\nIMAGE1.PCX\r\n");
}

TEST(OptionFiles, TheSwitchesBeyondTheSystemAreSavedListedAndTakenBack) {
  struct Case {
    std::string key;    // the switch, without its sign
    std::string other;  // an option saved beside it
  };
  for (const Case& c : std::vector<Case>{{"/DG", "/OPP+"}, {"/CO", "/C=1"}}) {
    SCOPED_TRACE(c.key);
    ScratchDir dir;
    EXPECT_EQ(RunIn(dir, {"IMAGE1.PCX", c.key + "+", c.other, "/CFG"}),
              kBanner + "Sauvegarde des options ... 2 option(s) dans 'IMAGE1.CFG'\n");
    EXPECT_EQ(dir.Read("IMAGE1.CFG"), c.key + "+\r\n" + c.other + "\r\nIMAGE1.PCX\r\n");
    EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST"}), kBanner + "Liste des options ... 2 option(s)\n" + c.key + "+\n" +
                                                c.other + "\nIMAGE1.PCX" + kCurrent + "\n");
    RunIn(dir, {"IMAGE1", c.key + "-", "/CFG"});
    EXPECT_EQ(dir.Read("IMAGE1.CFG"), c.other + "\r\n" + c.key + "-\r\nIMAGE1.PCX\r\n");
  }
}

TEST(OptionFiles, ProgramFileItemsForEveryPictureAreNotSaved) {
  ScratchDir dir;
  dir.Write("MIRALUX.CFG", "/C=2 /OR-\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST"}), kBanner +
                                              "Liste des options ... 2 option(s)\n"
                                              "/C=2" + kIgnored + "\n/OR-\n"
                                              "IMAGE1.PCX" + kCurrent + "\n");
  RunIn(dir, {"IMAGE1", "/CFG"});
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "/OR-\r\nIMAGE1.PCX\r\n");
  // The same item on the command line is saved.
  RunIn(dir, {"IMAGE1", "/C=2", "/CFG"});
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "/OR-\r\n/C=2\r\nIMAGE1.PCX\r\n");
}

TEST(OptionFiles, CommandLineOverridesThePicturesFile) {
  ScratchDir dir;
  dir.Write("IMAGE1.CFG", "/D+ /CGT=2,'A'\n/CGT=3,'B'\nIMAGE1.PCX\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/D-", "/LST"}), kBanner +
                                                     "Liste des options ... 3 option(s)\n"
                                                     "/CGT=2,'A'\n/CGT=3,'B'\n/D-\n"
                                                     "IMAGE1.PCX" + kCurrent + "\n");
}

TEST(OptionFiles, SavedInTheCurrentDirectoryWhateverTheOutputDirectory) {
  ScratchDir dir;
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "out/RES", "/T+", "/CFG"}),
            kBanner + "Sauvegarde des options ... 1 option(s) dans 'RES.CFG'\n");
  EXPECT_EQ(dir.Read("RES.CFG"), "/T+\r\nIMAGE1.PCX\r\n");
}

TEST(OptionFiles, CzIgnoresBothFiles) {
  ScratchDir dir;
  dir.Write("MIRALUX.CFG", "/OR-\r\n");
  dir.Write("IMAGE1.CFG", "/D+\r\nIMAGE1.PCX\r\n");
  RunIn(dir, {"IMAGE1", "/CZ", "/V0+", "/CFG"});
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "/V0+\r\nIMAGE1.PCX\r\n");
}

TEST(OptionFiles, ThePicturesFileMayNameAnotherPicture) {
  ScratchDir dir;
  dir.Write("IMAGE1.CFG", "OTHER.PCX\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST"}), kBanner + "Liste des options ... 0 option(s)\n"
                                                    "OTHER.PCX" + kCurrent + "\n");
  // The output keeps the name given on the command line.
  RunIn(dir, {"IMAGE1", "/CFG"});
  EXPECT_TRUE(dir.Exists("IMAGE1.CFG"));
  EXPECT_EQ(dir.Read("IMAGE1.CFG"), "OTHER.PCX\r\n");
  // The conversion reads OTHER.PCX and writes IMAGE1.VDT.
  dir.Write("OTHER.PCX", testing::GreyColumnsPcx({0, 255}, 3));
  const std::string converted = RunIn(dir, {"IMAGE1", "/M=0,1,1,1"});
  EXPECT_NE(converted.find("Image 'OTHER.PCX' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)\n"), std::string::npos)
      << converted;
  EXPECT_NE(converted.find("dans 'IMAGE1.VDT'\n"), std::string::npos) << converted;
  EXPECT_TRUE(dir.Exists("IMAGE1.VDT"));
  EXPECT_FALSE(dir.Exists("OTHER.VDT"));
  // An output name on the command line makes the name line ignored.
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "RESULT", "/LST"}),
            kBanner + "Liste des options ... 0 option(s)\nIMAGE1.PCX" + kCurrent + "\n");
}

TEST(OptionFiles, AnErrorInAFileNamesItAndStopsBeforeTheCommandLine) {
  ScratchDir dir;
  dir.Write("MIRALUX.CFG", "/OR-\r\n/BAD+ /OV-\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/XYZ+"}, 1),
            kBanner + "Option inconnue =>   /BAD+   ... dans 'MIRALUX.CFG'\n");
  dir.Write("MIRALUX.CFG", "PICTURE\r\n");  // no names in the program's own file
  EXPECT_EQ(RunIn(dir, {"IMAGE1"}, 1),
            kBanner + "Syntaxe incorrecte =>   PICTURE   ... dans 'MIRALUX.CFG'\n");
  std::filesystem::remove(dir.File("MIRALUX.CFG"));
  dir.Write("image1.cfg", "/M=,,x\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/XYZ+"}, 1),
            kBanner + "Syntaxe incorrecte =>   /M=,,x   ... dans 'IMAGE1.CFG'\n");
}

TEST(OptionFiles, EditedByHandAndListed) {
  ScratchDir dir;
  RunIn(dir, {"IMAGE1", "/L=,,70", "/CFG"});
  // A DOS editor's file: CR LF, a lone CR, a line of several items, Ctrl-Z at the end.
  dir.Write("IMAGE1.CFG", "/L=10,90,70\r\n/OR-\r/M=2,3  /T+\nIMAGE1.PCX\r\n\x1A/JUNK+\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST"}), kBanner +
                                              "Liste des options ... 4 option(s)\n"
                                              "/L=10,90,70\n/OR-\n/M=2,3\n/T+\n"
                                              "IMAGE1.PCX" + kCurrent + "\n");
}

TEST(OptionFiles, ProgramFileFoundNextToTheProgramAndAlongPath) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("tools"));
  std::filesystem::create_directories(dir.File("work"));
  std::filesystem::copy_file(RunOptions::BuiltProgram(), dir.File("bin/miralux"));
  dir.Write("bin/MIRALUX.CFG", "/OR-\r\n");
  dir.Write("tools/MIRALUX.CFG", "/OV-\r\n");

  RunOptions beside = Isolated(dir, "work");
  beside.program = dir.File("bin/miralux");
  EXPECT_EQ(RunMiralux({"IMAGE1", "/LST"}, beside).out,
            kBanner + "Liste des options ... 1 option(s)\n/OR-\nIMAGE1.PCX" + kCurrent + "\n");

  RunOptions along_path = Isolated(dir, "work");
  along_path.env = {"PATH=/nonexistent:" + dir.File("tools")};
  EXPECT_EQ(RunMiralux({"IMAGE1", "/LST"}, along_path).out,
            kBanner + "Liste des options ... 1 option(s)\n/OV-\nIMAGE1.PCX" + kCurrent + "\n");
}

TEST(OptionFiles, AFileThatCannotBeCreated) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.File("IMAGE1.CFG"));  // a directory in the way
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/D+", "/CFG"}, 1), kBanner + "Impossible de sauver les options!\n");
}

TEST(OptionFiles, ProgramFileInTheUsersConfigurationDirectory) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.File("work"));
  dir.Write("conf/miralux/MIRALUX.CFG", "/C=2\r\n/OR-\r\n");
  dir.Write("home/.config/miralux/miralux.cfg", "/OV-\r\n");
  const std::string listed_conf = kBanner + "Liste des options ... 2 option(s)\n/C=2" + kIgnored +
                                  "\n/OR-\nIMAGE1.PCX" + kCurrent + "\n";
  RunOptions run = Isolated(dir, "work");
  run.env = {"PATH=/nonexistent", "XDG_CONFIG_HOME=" + dir.File("conf"), "HOME=" + dir.File("home")};
  EXPECT_EQ(RunMiralux({"IMAGE1", "/LST"}, run).out, listed_conf);
  // Without XDG_CONFIG_HOME: ~/.config/miralux, its name in any case.
  run.env = {"PATH=/nonexistent", "HOME=" + dir.File("home")};
  EXPECT_EQ(RunMiralux({"IMAGE1", "/LST"}, run).out,
            kBanner + "Liste des options ... 1 option(s)\n/OV-\nIMAGE1.PCX" + kCurrent + "\n");
  // Only one program file is read: the current directory's comes first.
  dir.Write("work/MIRALUX.CFG", "/V0+\r\n");
  run.env = {"PATH=/nonexistent", "XDG_CONFIG_HOME=" + dir.File("conf")};
  EXPECT_EQ(RunMiralux({"IMAGE1", "/LST"}, run).out,
            kBanner + "Liste des options ... 1 option(s)\n/V0+\nIMAGE1.PCX" + kCurrent + "\n");
  // An error in it names the file as it was opened.
  std::filesystem::remove(dir.File("work/MIRALUX.CFG"));
  dir.Write("conf/miralux/MIRALUX.CFG", "/BAD+\r\n");
  run.expect_status = 1;
  EXPECT_EQ(RunMiralux({"IMAGE1"}, run).out,
            kBanner + "Option inconnue =>   /BAD+   ... dans '" + dir.File("conf/miralux/MIRALUX.CFG") + "'\n");
}

TEST(OptionFiles, PathsAndTheEndOfTheOptionsInAFile) {
  ScratchDir dir;
  // A full path is a name in the picture's file; a "--" there makes every
  // later item of that file a name, and holds no further.
  dir.Write("IMAGE1.CFG", "/D+ /SV=/tmp/out\r\n/home/me/CAT.PCX\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST", "/OR-"}),
            kBanner + "Liste des options ... 3 option(s)\n/D+\n/SV=/tmp/out\n/OR-\n/HOME/ME/CAT.PCX" + kCurrent +
                "\n");
  dir.Write("IMAGE1.CFG", "/D+ -- /tmp-x/cat.pcx\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1", "/LST", "/OR-"}),
            kBanner + "Liste des options ... 2 option(s)\n/D+\n/OR-\n/TMP-X/CAT.PCX" + kCurrent + "\n");
  // In the program's own file a name is an error, a path too.
  std::filesystem::remove(dir.File("IMAGE1.CFG"));
  dir.Write("MIRALUX.CFG", "/OR- /home/me/CAT.PCX\r\n");
  EXPECT_EQ(RunIn(dir, {"IMAGE1"}, 1),
            kBanner + "Syntaxe incorrecte =>   /home/me/CAT.PCX   ... dans 'MIRALUX.CFG'\n");
}

}  // namespace
}  // namespace miralux
