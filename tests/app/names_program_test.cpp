// Names as Linux users give them: phone photographs whose names look alike in
// 8.3, names that are no DOS names, options in the Linux form, the picture
// piped in, links in shared folders, and a signal while a page is flushed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

namespace fs = std::filesystem;

using testing::InDir;
using testing::Line;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

// The one-cell page of a black and white picture: clear, black mosaic cell.
const std::string kPage("\x0C\x0E\x1B\x57\x1B\x40\x35", 7);
const std::string kBlackAndWhite = testing::GreyColumnsPcx({0, 255}, 3);
const std::string kWhite = testing::GreyColumnsPcx({255, 255}, 3);

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Names, PhonePhotographsAreEachTheirOwnFile) {
  ScratchDir dir;
  dir.Write("IMG_20240512_093000.pcx", kWhite);
  dir.Write("IMG_20240601_120000.pcx", kBlackAndWhite);
  dir.Write("img_2024_notes.vdt", "notes");

  const auto result = RunMiralux({"IMG_20240601_120000.pcx", "/M=0,1,1,1"}, InDir(dir));
  EXPECT_EQ(Line(result.out, 1), "Image 'IMG_20240601_120000.pcx' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)");
  EXPECT_NE(result.out.find("dans 'IMG_20240601_120000.VDT'\n"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("IMG_20240601_120000.VDT"), kPage);
  RunMiralux({"IMG_20240512_093000.pcx", "/M=0,1,1,1"}, InDir(dir));
  EXPECT_NE(dir.Read("IMG_20240512_093000.VDT"), kPage);  // the white one's own page

  // An 8.3 name whose long file is not alone stands for none of them.
  RunOptions missing = InDir(dir);
  missing.expect_status = 1;
  missing.expect_err = "miralux: IMG_2024\\.PCX: No such file or directory\n";
  EXPECT_EQ(RunMiralux({"IMG_2024.PCX"}, missing).out, testing::kBanner + "Ouverture de 'IMG_2024.PCX' impossible\n");

  EXPECT_EQ(dir.Read("img_2024_notes.vdt"), "notes");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"IMG_20240512_093000.VDT", "IMG_20240512_093000.pcx",
                                                           "IMG_20240601_120000.VDT", "IMG_20240601_120000.pcx",
                                                           "img_2024_notes.vdt"}));
}

TEST(Names, AnOutputIsNeverALookAlike) {
  // A folder's option file sends the pages one level up as text files.
  ScratchDir dir;
  dir.Write("notes_for_meeting.txt", "meeting notes");
  dir.Write("photos/MIRALUX.CFG", "/SV=..\\ /EX=.TXT\r\n");
  dir.Write("photos/notes_for_slides.pcx", kBlackAndWhite);
  dir.Write("photos/notes_fo.pcx", kBlackAndWhite);
  RunOptions options = InDir(dir);
  options.cwd = dir.File("photos");
  RunMiralux({"notes_for_slides.pcx", "/M=0,1,1,1"}, options);
  RunMiralux({"notes_fo.pcx", "/M=0,1,1,1"}, options);
  EXPECT_EQ(dir.Read("notes_for_meeting.txt"), "meeting notes");
  EXPECT_EQ(dir.Read("notes_for_slides.TXT"), kPage);
  EXPECT_EQ(dir.Read("NOTES_FO.TXT"), kPage);
}

TEST(Names, NamesThatAreNoDosNamesAreKeptAsGiven) {
  struct Case {
    const char* picture;
    const char* summary_name;  // as the summary line shows it
    const char* page;
  };
  const Case cases[] = {
      {"holiday photo.pcx", "holiday photo.pcx", "holiday photo.VDT"},  // a space where the name was cut
      {"\xe5\x86\x99\xe7\x9c\x9f.pcx", "\xe5\x86\x99\xe7\x9c\x9f.pcx", "\xe5\x86\x99\xe7\x9c\x9f.VDT"},  // no code page 437 form
      {"photo.large.pcx", "photo.large.pcx", "PHOTO.VDT"},  // a long extension: the page's name fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    dir.Write(c.picture, kBlackAndWhite);
    const auto result = RunMiralux({c.picture, "/M=0,1,1,1"}, InDir(dir));
    EXPECT_EQ(Line(result.out, 1), std::string("Image '") + c.summary_name + "' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)");
    EXPECT_EQ(dir.Read(c.page), kPage);
    EXPECT_EQ(Entries(dir.path()).size(), 2u);
  }
}

TEST(Names, ThePicturesOwnOptionFileHasItsWholeName) {
  ScratchDir dir;
  dir.Write("IMG_20240601_120000.pcx", kBlackAndWhite);
  dir.Write("IMG_2024.CFG", "/XYZ+\r\n");  // another photograph's: never read
  RunMiralux({"IMG_20240601_120000.pcx", "/M=0,1,1,1", "/CFG"}, InDir(dir));
  EXPECT_EQ(dir.Read("IMG_20240601_120000.CFG"), "/M=0,1,1,1\r\nIMG_20240601_120000.pcx\r\n");
  // Read again, with a name that holds a space saved between quotes.
  dir.Write("holiday photo.pcx", kBlackAndWhite);
  RunMiralux({"holiday photo.pcx", "/M=0,1,1,1", "/CFG"}, InDir(dir));
  EXPECT_EQ(dir.Read("holiday photo.CFG"), "/M=0,1,1,1\r\n'holiday photo.pcx'\r\n");
  const auto result = RunMiralux({"holiday photo", "/LST"}, InDir(dir));
  EXPECT_NE(result.out.find("holiday photo.pcx    <== Nom du fichier PCX courant"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("IMG_2024.CFG"), "/XYZ+\r\n");

  // A name outside code page 437 comes back whole from its option file.
  const std::string photo = "\xe5\x86\x99\xe7\x9c\x9f";
  dir.Write(photo + ".pcx", kBlackAndWhite);
  RunMiralux({photo + ".pcx", "/M=0,1,1,1", "/CFG"}, InDir(dir));
  const auto listed = RunMiralux({photo, "/LST"}, InDir(dir));
  EXPECT_NE(listed.out.find("\n" + photo + ".pcx    <== Nom du fichier PCX courant"), std::string::npos) << listed.out;
}

TEST(Names, LinuxLongOptionsAndThePipedPicture) {
  ScratchDir dir;
  dir.Write("BW.PCX", kBlackAndWhite);
  RunOptions refused = InDir(dir);
  refused.expect_status = 1;
  EXPECT_EQ(RunMiralux({"BW.PCX", "--dither"}, refused).out,
            testing::kBanner + "Option inconnue =>   --dither   ... sur la ligne de commandes\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"BW.PCX"});

  RunOptions piped = InDir(dir, kBlackAndWhite);
  const auto result = RunMiralux({"-", "PIPED", "/M=0,1,1,1"}, piped);
  EXPECT_EQ(Line(result.out, 1), "Image '-' 2x3x256 => 2x3 => 2x3 (Semi-Graph.)");
  EXPECT_EQ(dir.Read("PIPED.VDT"), kPage);

  RunOptions unnamed = InDir(dir, kBlackAndWhite);
  unnamed.expect_status = 1;
  unnamed.expect_err = "miralux: -: a picture read from the standard input needs the page's name "
                       "\\(miralux - PAGE\\)\n";
  RunMiralux({"-"}, unnamed);
}

// A sticky folder anyone writes in, as /tmp.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.File("shared"));
    ASSERT_EQ(::chmod(dir_.File("shared").c_str(), 01777), 0);
    dir_.Write("shared/BW.PCX", kBlackAndWhite);
    dir_.Write("secret", "root only");
  }
  RunOptions InShared() {
    RunOptions options = InDir(dir_);
    options.cwd = dir_.File("shared");
    return options;
  }
  ScratchDir dir_;
};

TEST_F(SharedFolder, ADanglingLinkThereMakesNoFile) {
  fs::create_symlink(dir_.File("made-through-link"), dir_.File("shared/BW.VDT"));
  RunOptions options = InShared();
  options.expect_status = 1;
  options.expect_err = "miralux: .*BW\\.VDT: Permission denied\n";
  const auto result = RunMiralux({"BW", "/M=0,1,1,1"}, options);
  EXPECT_NE(result.out.find("Sauvegarde impossible\n"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(dir_.File("made-through-link")));
}

TEST_F(SharedFolder, AnotherUsersLinkIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the link to another user";
  fs::create_symlink(dir_.File("secret"), dir_.File("shared/BW.VDT"));
  ASSERT_EQ(::lchown(dir_.File("shared/BW.VDT").c_str(), 65534, 65534), 0);
  RunOptions options = InShared();
  options.expect_status = 1;
  options.expect_err = "miralux: .*BW\\.VDT: Permission denied\n";
  RunMiralux({"BW", "/M=0,1,1,1"}, options);
  EXPECT_EQ(dir_.Read("secret"), "root only");

  // The user's own link is followed, there as anywhere.
  ASSERT_EQ(::lchown(dir_.File("shared/BW.VDT").c_str(), ::geteuid(), ::getegid()), 0);
  RunMiralux({"BW", "/M=0,1,1,1"}, InShared());
  EXPECT_EQ(dir_.Read("secret"), kPage);
}

TEST(Names, ARelativeHomeHoldsNoTrustedSettings) {
  ScratchDir dir;
  dir.Write("BW.PCX", kBlackAndWhite);
  dir.Write(".config/miralux/MIRALUX.CFG", "/XYZ+\r\n");  // would stop the run if it were read
  RunOptions options = InDir(dir);
  options.env = {"HOME=.", "XDG_CONFIG_HOME="};
  RunMiralux({"BW", "/M=0,1,1,1"}, options);
  EXPECT_EQ(dir.Read("BW.VDT"), kPage);
}

// SIGTERM while the page is flushed: the old page stays and the run ends
// with 143; once the new page is renamed into place, the run finishes.
TEST(Names, ASignalWhileThePageIsPutInPlace) {
  for (const bool before_the_rename : {true, false}) {
    SCOPED_TRACE(before_the_rename ? "while the file is flushed" : "while its directory is flushed");
    ScratchDir dir;
    dir.Write("BW.PCX", kBlackAndWhite);
    dir.Write("BW.VDT", "the old page");
    RunOptions options = InDir(dir);
    options.env = {std::string("LD_PRELOAD=") + MIRALUX_TERM_ON_FSYNC,
                   std::string("TERM_ON_FSYNC=") + (before_the_rename ? "file" : "directory"),
                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    options.expect_status = before_the_rename ? 143 : 0;
    RunMiralux({"BW", "/M=0,1,1,1"}, options);
    EXPECT_EQ(dir.Read("BW.VDT"), before_the_rename ? "the old page" : kPage);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"BW.PCX", "BW.VDT"}));
  }
}

}  // namespace
}  // namespace miralux
