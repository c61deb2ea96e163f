// The re-save and the photo mode run as a user runs them: the bundled sample
// picture through /J+ with the default converter, the working files it
// leaves, the JPEG inside the page read back by an independent decoder, the
// re-saved picture read back by ImageMagick, a converter named by an option
// file, a picture that is itself the re-save's file, and the photo drawn live
// on the virtual Minitel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "external/independent_tools.h"
#include "support/grey_pcx.h"
#include "support/minitel_sim.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::InDir;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunMiralux;
using testing::ScratchDir;

std::string SamplePicture() {
  const std::filesystem::path root =
      std::filesystem::path(MIRALUX_TEST_DATA).parent_path().parent_path().parent_path();
  std::ifstream in(root / "samples" / "coffee.pcx", std::ios::binary);
  EXPECT_TRUE(in.good());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The converter's command line with the start values, its working files in
// the run's own directory under `root`.
std::string DefaultCommand(const std::string& root) {
  return "convert pcx:" + root + "/miralux-[A-Za-z0-9]{6}/MIRALUX\\.PCX -colorspace Gray -quality 18 -interlace none "
         "-define jpeg:optimize-coding=false " + root + "/miralux-[A-Za-z0-9]{6}/MIRALUX\\.JPG\n";
}

// The default converter's arguments, then a copy of the JPEG it wrote kept
// as KEPT.JPG: the command line's /JPA.
const std::string kKeepingJpa =
    "/JPA='~S -colorspace Gray -quality ~Q -interlace none -define jpeg:optimize-coding=false ~D "
    "&& cp ~D KEPT.JPG'";

// The page's lead-in with the default settings: FF (clear), US 0x41 0x40.
const std::string kLeadIn = "\x0C\x1F\x41\x40";

// The pixels of a JPEG file (or of JPEG data from `offset` on) as PIL decodes
// them, in hexadecimal, with the mode and size first.
std::string DecodedPixels(const std::string& file, std::size_t offset) {
  const std::string script =
      "import io,sys; from PIL import Image; d=open(sys.argv[1],'rb').read()[int(sys.argv[2]):]; "
      "i=Image.open(io.BytesIO(d)); i.load(); print(i.mode, i.size, i.tobytes().hex())";
  int status = -1;
  const std::string out = testing::ShellOutput(std::string(testing::kPythonWithPil) + " -c \"" + script + "\" " +
                                                   file + " " + std::to_string(offset) + " 2>&1",
                                               &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

class PhotoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed: photo runs not checked";
    dir_.Write("coffee.pcx", SamplePicture());
  }
  // A run in the directory, its working directory made under temporary_.
  testing::RunOptions Run(int status = 0) const {
    testing::RunOptions run = InDir(dir_);
    run.env = {"TMPDIR=" + temporary_.path()};
    run.expect_status = status;
    return run;
  }
  ScratchDir dir_;
  ScratchDir temporary_;
};

TEST_F(PhotoProgram, TheSamplePictureAsAPhotoPage) {
  // As in a fresh clone: the picture in samples/, the run from the top; and
  // the user's own files under the working files' names beside it.
  std::filesystem::create_directory(dir_.File("samples"));
  dir_.Write("samples/coffee.pcx", SamplePicture());
  dir_.Write("miralux.jpg", "my photo");
  dir_.Write("MIRALUX.PCX", "my picture");
  std::filesystem::remove(dir_.File("coffee.pcx"));
  const auto result = RunMiralux({"samples/coffee.pcx", "/J+"}, Run());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string& out = result.out;
  EXPECT_EQ(out.rfind(kBanner + "Image 'SAMPLES/COFFEE.PCX' 360x240x256 => 360x240 => 320x240 (JPEG/Photo)\n"
                                "Traitement ... Ligne n°1/24  (1/240)  ", 0),
            0u)
      << out;
  const std::size_t command = out.find(kClearedLine + "Fichier PCX créé: MIRALUX.PCX  (");
  ASSERT_NE(command, std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(" Ko\\)\n" + DefaultCommand(temporary_.path()) +
                                                "Traitement de MIRALUX\\.JPG  \\(")))
      << out;
  EXPECT_NE(out.find(" codes ("), std::string::npos);
  const std::string last = "s) dans 'COFFEE.VDT'\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);

  // The working files went with their directory; the user's files are as they were.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"COFFEE.VDT", "MIRALUX.PCX", "miralux.jpg", "samples"}));
  EXPECT_EQ(dir_.Read("miralux.jpg"), "my photo");
  EXPECT_EQ(dir_.Read("MIRALUX.PCX"), "my picture");
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.path()));

  const std::string page = dir_.Read("COFFEE.VDT");
  ASSERT_GT(page.size(), 10u);
  // The lead-in, the start of image and the identification comment.
  EXPECT_EQ(page.substr(0, 8), kLeadIn + "\xFF\xD8\xFF\xFE");
  // The page ends with the end of image.
  EXPECT_EQ(page.substr(page.size() - 2), "\xFF\xD9");
}

TEST_F(PhotoProgram, TheJpegInsideThePageDecodesToTheConvertersPicture) {
  if (!testing::HavePythonWithPil()) GTEST_SKIP() << "Debian's python3 with PIL is not installed: JPEG data not decoded";
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/J+", kKeepingJpa}, Run()).status, 0);
  // The Huffman tables are left out of the page: the decoder takes the
  // standard ones, which the converter was told to use.
  const std::string page = DecodedPixels(dir_.File("COFFEE.VDT"), kLeadIn.size());
  const std::string jpeg = DecodedPixels(dir_.File("KEPT.JPG"), 0);
  EXPECT_EQ(page.rfind("L (320, 240) ", 0), 0u) << page.substr(0, 40);
  EXPECT_EQ(page, jpeg);
  EXPECT_EQ(dir_.Read("COFFEE.VDT").find("\xFF\xC4"), std::string::npos);  // no Huffman table segment
  EXPECT_NE(dir_.Read("KEPT.JPG").find("\xFF\xC4"), std::string::npos);
}

TEST_F(PhotoProgram, APhotoWithRestartMarkersKeepsItsLowerPart) {
  if (!testing::HavePythonWithPil()) GTEST_SKIP() << "Debian's python3 with PIL is not installed: JPEG data not decoded";
  if (!testing::HaveJpegtran()) GTEST_SKIP() << "jpegtran (libjpeg-turbo-progs) is not installed: no restart markers";
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/J+", kKeepingJpa}, Run()).status, 0);
  // The same photo with a restart marker after every row of blocks, as the
  // user's own MIRALUX.JPG, wrapped by /JV+.
  int status = -1;
  testing::ShellOutput("cd " + dir_.path() + " && jpegtran -restart 1 -outfile MIRALUX.JPG KEPT.JPG", &status);
  ASSERT_EQ(status, 0);
  const std::string jpeg = dir_.Read("MIRALUX.JPG");
  ASSERT_NE(jpeg.find("\xFF\xD1"), std::string::npos);  // restart markers there are
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/JV+"}, Run()).status, 0);
  EXPECT_EQ(DecodedPixels(dir_.File("COFFEE.VDT"), kLeadIn.size()), DecodedPixels(dir_.File("MIRALUX.JPG"), 0));
  EXPECT_EQ(dir_.Read("MIRALUX.JPG"), jpeg);
}

TEST_F(PhotoProgram, ImageMagickReadsTheResavedPictureInSixtyFourLevels) {
  const auto result = RunMiralux({"coffee.pcx", "/PCX+"}, InDir(dir_));
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("=> 320x240 (PCX)\nTraitement ... Ligne n°1/24  (1/240)  "), std::string::npos)
      << result.out;
  const std::string pcx = dir_.Read("MIRALUX.PCX");
  EXPECT_NE(result.out.find(kClearedLine + "Fichier PCX créé: MIRALUX.PCX  (" + std::to_string(pcx.size() / 1024) +
                            " Ko)\n"),
            std::string::npos);
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));

  // The pixel indices as the file holds them, decoded here from the
  // run-length code, against the greys ImageMagick reads.
  ASSERT_GT(pcx.size(), 128u + 769u);
  std::vector<uint8_t> indices;
  for (std::size_t i = 128; i < pcx.size() - 769 && indices.size() < 320 * 240; ++i) {
    const auto b = static_cast<uint8_t>(pcx[i]);
    if ((b & 0xC0) == 0xC0) {
      indices.insert(indices.end(), b & 0x3F, static_cast<uint8_t>(pcx[++i]));
    } else {
      indices.push_back(b);
    }
  }
  ASSERT_EQ(indices.size(), 320u * 240u);
  int status = -1;
  const std::string grey = testing::ShellOutput("cd " + dir_.path() + " && convert MIRALUX.PCX -depth 8 gray:-", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(grey.size(), indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    ASSERT_LT(indices[i], 64) << i;
    ASSERT_EQ(static_cast<uint8_t>(grey[i]), 4 * indices[i]) << i;
  }
}

TEST_F(PhotoProgram, ACommandLineNamingAnotherConverterRunsThatName) {
  // There is no such program here: the shell says so, and its status 127
  // is reported as a program not found; nothing is wrapped.
  testing::RunOptions run = Run(1);
  run.expect_err = "[\\s\\S]*ALCHEMY\\.EXE[\\s\\S]*";  // the shell's word on it
  const auto result = RunMiralux({"coffee.pcx", "/J+", "/JEX=ALCHEMY.EXE"}, run);
  EXPECT_TRUE(std::regex_search(result.out, std::regex("ALCHEMY\\.EXE " + DefaultCommand(temporary_.path()).substr(8) +
                                                       "Erreur DOS n° 2 : fichier non trouvé\n")))
      << result.out;
  EXPECT_EQ(result.out.find("Ok."), std::string::npos) << result.out;
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
}

TEST_F(PhotoProgram, ArgumentsWhoseFileNamesDoNotFitRunNothing) {
  // 241 characters and the picture's full name go beyond the 255 the
  // argument text holds: the name would be cut, so nothing runs.
  testing::RunOptions run = Run(1);
  run.expect_err = "miralux: /JPA: the converter's file names do not fit in its 255 characters\n";
  const std::string jpa = "/JPA='" + std::string(240, 'a') + " ~S'";
  const auto result = RunMiralux({"coffee.pcx", "/J+", "/JEX=touch", jpa}, run);
  EXPECT_TRUE(result.out.ends_with(" Ko)\n")) << result.out;  // the re-save's line, then nothing
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.path()));
}

TEST_F(PhotoProgram, OptionFilesThatCameWithThePictureNameNoProgram) {
  // A downloaded folder: the picture's option file, and an option file of
  // the program's name in the current directory, both try to run a command
  // of their own. It is not run; every other item of theirs applies.
  struct Case {
    const char* file;
    const char* items;
  };
  for (const Case& c : {Case{"COFFEE.CFG", "/J+ /JEX=touch /jpa='PWNED' /JQ=40\r\n"},
                        Case{"MIRALUX.CFG", "/JEX=touch /JQ=40\r\n/JPA='PWNED'\r\n"}}) {
    SCOPED_TRACE(c.file);
    dir_.Write(c.file, c.items);
    testing::RunOptions run = Run();
    run.env.push_back("PATH=/usr/bin:/bin");  // no other option file of the program's
    const std::string tail = " ignored: a program to run is taken only from the command line and the program's own "
                             "option file\n";
    run.expect_err = testing::kAnyText;
    const auto result = RunMiralux({"coffee.pcx", "/J+"}, run);
    EXPECT_EQ(result.err, std::string("miralux: ") + c.file + ": /JEX" + tail + "miralux: " + c.file + ": /JPA" + tail);
    EXPECT_FALSE(dir_.Exists("PWNED"));
    EXPECT_NE(result.out.find(" -quality 40 "), std::string::npos) << result.out;
    EXPECT_TRUE(dir_.Exists("COFFEE.VDT"));
    std::filesystem::remove(dir_.File(c.file));
  }
}

TEST_F(PhotoProgram, TheProgramsOwnOptionFileBesideItMayNameTheConverter) {
  std::filesystem::create_directories(dir_.File("bin"));
  std::filesystem::copy_file(testing::RunOptions::BuiltProgram(), dir_.File("bin/miralux"));
  dir_.Write("bin/MIRALUX.CFG", "/JEX=/usr/bin/touch /JPA='MARKER'\r\n");
  testing::RunOptions run = Run(1);  // touch writes no JPEG: nothing to wrap
  run.program = dir_.File("bin/miralux");
  run.env.push_back("PATH=/nonexistent");
  const auto result = RunMiralux({"coffee.pcx", "/J+"}, run);
  EXPECT_NE(result.out.find("/usr/bin/touch MARKER\nErreur disque n° 2\n"), std::string::npos) << result.out;
  EXPECT_TRUE(dir_.Exists("MARKER"));
}

TEST_F(PhotoProgram, APictureCalledLikeTheResaveIsKept) {
  dir_.Write("MIRALUX.PCX", SamplePicture());
  // The PCX action would write over it, and refuses.
  const auto resave = RunMiralux({"MIRALUX", "/PCX+"}, Run(1));
  EXPECT_EQ(resave.out.substr(resave.out.find(")\n") + 2),
            "Impossible de sauver sur l'image elle-même! (MIRALUX.PCX)\n")
      << resave.out;
  EXPECT_EQ(dir_.Read("MIRALUX.PCX"), SamplePicture());
  // The photo keeps its own picture apart, and converts it.
  EXPECT_EQ(RunMiralux({"MIRALUX", "/J+"}, Run()).status, 0);
  EXPECT_EQ(dir_.Read("MIRALUX.PCX"), SamplePicture());
  EXPECT_TRUE(dir_.Exists("MIRALUX.VDT"));
  EXPECT_FALSE(dir_.Exists("MIRALUX.JPG"));
}

TEST_F(PhotoProgram, TheFoldersPictureIsReadAsPcxOrNotAtAll) {
  // /JJ+ hands the folder's MIRALUX.PCX to the converter: a drawing under
  // that name is refused, never read by the coder its content would pick.
  dir_.Write("MIRALUX.PCX",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"240\">"
             "<rect width=\"320\" height=\"240\" fill=\"white\"/></svg>\n");
  testing::RunOptions run = Run(1);
  run.expect_err = "[\\s\\S]*improper image header[\\s\\S]*";
  const auto result = RunMiralux({"coffee", "/JJ+"}, run);
  EXPECT_NE(result.out.find("\nOk. (1)\n"), std::string::npos) << result.out;
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
}

TEST(PhotoProgramLive, TheTerminalReceivesThePhotoAfterTheConverterRan) {
  ScratchDir dir;
  dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
  // A converter that writes a tiny JPEG: the link is opened for step 3 only.
  dir.Write("TINY.JPG", std::string("\xFF\xD8\xFF\xDA\x00\x02\x11\xFF\xD9", 9));
  testing::MinitelSim sim;
  ASSERT_TRUE(sim.started());
  testing::RunOptions run = InDir(dir);
  run.env = {sim.ComEntry(1)};
  const auto result = RunMiralux({"BW", "/JJ+", "/C=1", "/JEX=cp", "/JPA='TINY.JPG ~D'"}, run);
  EXPECT_EQ(result.status, 0) << result.out;
  const std::string page = dir.Read("BW.VDT");
  const std::string probe("\x00\x00\x00\x00\x1B\x39\x70\x00\x00\x00\x00", 11);
  const std::string opening = "\x1B\x39\x7F\x11";
  const std::string closing = "\x1B\x39\x7F";
  sim.WaitReceived(probe.size() + opening.size() + page.size() + closing.size());
  EXPECT_EQ(sim.Received(), probe + opening + page + closing);
  EXPECT_EQ(page.substr(0, 6), kLeadIn + "\xFF\xD8");
  EXPECT_LT(result.out.find("/MIRALUX.JPG\n"), result.out.find("Traitement de MIRALUX.JPG"));
  EXPECT_NE(result.out.find("cp TINY.JPG /"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace miralux
