// The re-save and the photo mode run as a user runs them: the bundled sample
// picture through /J+ with the default converter, the working files it
// leaves, the JPEG inside the page read back by an independent decoder, the
// re-saved picture read back by ImageMagick, a converter named by an option
// file, a picture that is itself the re-save's file, and the photo drawn live
// on the virtual Minitel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The converter's command line with the start values.
const std::string kDefaultCommand =
    "convert MIRALUX.PCX -colorspace Gray -quality 18 -interlace none "
    "-define jpeg:optimize-coding=false MIRALUX.JPG\n";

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
  ScratchDir dir_;
};

TEST_F(PhotoProgram, TheSamplePictureAsAPhotoPage) {
  // As in a fresh clone: the picture in samples/, the run from the top.
  std::filesystem::create_directory(dir_.File("samples"));
  dir_.Write("samples/coffee.pcx", SamplePicture());
  const auto result = RunMiralux({"samples/coffee.pcx", "/J+"}, InDir(dir_));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string& out = result.out;
  EXPECT_EQ(out.rfind(kBanner + "Image 'SAMPLES/COFFEE.PCX' 360x240x256 => 360x240 => 320x240 (JPEG/Photo)\n"
                                "Traitement ... Ligne n°1/24  (1/240)  ", 0),
            0u)
      << out;
  const std::size_t command = out.find(kClearedLine + "Fichier PCX créé: MIRALUX.PCX  (");
  ASSERT_NE(command, std::string::npos) << out;
  EXPECT_NE(out.find(" Ko)\n" + kDefaultCommand + "Traitement de MIRALUX.JPG  ("), std::string::npos) << out;
  EXPECT_NE(out.find(" codes ("), std::string::npos);
  const std::string last = "s) dans 'COFFEE.VDT'\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);

  for (const char* name : {"MIRALUX.PCX", "MIRALUX.JPG", "COFFEE.VDT"}) EXPECT_TRUE(dir_.Exists(name)) << name;
  EXPECT_FALSE(dir_.Exists("MIRALUX.TMP"));

  const std::string page = dir_.Read("COFFEE.VDT");
  ASSERT_GT(page.size(), 10u);
  // The lead-in, the start of image and the identification comment.
  EXPECT_EQ(page.substr(0, 8), kLeadIn + "\xFF\xD8\xFF\xFE");
  // The page ends with the end of image.
  EXPECT_EQ(page.substr(page.size() - 2), "\xFF\xD9");
}

TEST_F(PhotoProgram, TheJpegInsideThePageDecodesToTheConvertersPicture) {
  if (!testing::HavePythonWithPil()) GTEST_SKIP() << "Debian's python3 with PIL is not installed: JPEG data not decoded";
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/J+"}, InDir(dir_)).status, 0);
  // The Huffman tables are left out of the page: the decoder takes the
  // standard ones, which the converter was told to use.
  const std::string page = DecodedPixels(dir_.File("COFFEE.VDT"), kLeadIn.size());
  const std::string jpeg = DecodedPixels(dir_.File("MIRALUX.JPG"), 0);
  EXPECT_EQ(page.rfind("L (320, 240) ", 0), 0u) << page.substr(0, 40);
  EXPECT_EQ(page, jpeg);
  EXPECT_EQ(dir_.Read("COFFEE.VDT").find("\xFF\xC4"), std::string::npos);  // no Huffman table segment
  EXPECT_NE(dir_.Read("MIRALUX.JPG").find("\xFF\xC4"), std::string::npos);
}

TEST_F(PhotoProgram, APhotoWithRestartMarkersKeepsItsLowerPart) {
  if (!testing::HavePythonWithPil()) GTEST_SKIP() << "Debian's python3 with PIL is not installed: JPEG data not decoded";
  if (!testing::HaveJpegtran()) GTEST_SKIP() << "jpegtran (libjpeg-turbo-progs) is not installed: no restart markers";
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/J+"}, InDir(dir_)).status, 0);
  // The same photo with a restart marker after every row of blocks, wrapped
  // by /JV+.
  int status = -1;
  testing::ShellOutput("cd " + dir_.path() + " && jpegtran -restart 1 -outfile RESTART.JPG MIRALUX.JPG && "
                       "mv RESTART.JPG MIRALUX.JPG", &status);
  ASSERT_EQ(status, 0);
  const std::string jpeg = dir_.Read("MIRALUX.JPG");
  ASSERT_NE(jpeg.find("\xFF\xD1"), std::string::npos);  // restart markers there are
  ASSERT_EQ(RunMiralux({"coffee.pcx", "/JV+"}, InDir(dir_)).status, 0);
  EXPECT_EQ(DecodedPixels(dir_.File("COFFEE.VDT"), kLeadIn.size()), DecodedPixels(dir_.File("MIRALUX.JPG"), 0));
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

TEST_F(PhotoProgram, AnOptionFileNamingAnotherConverterRunsThatName) {
  // There is no such program here: the shell says so, and its status 127
  // is reported as a program not found; nothing is wrapped.
  dir_.Write("COFFEE.CFG", "/JEX=ALCHEMY.EXE\r\n");
  testing::RunOptions run = InDir(dir_);
  run.expect_status = 1;
  run.expect_err = "[\\s\\S]*ALCHEMY\\.EXE[\\s\\S]*";  // the shell's word on it
  const auto result = RunMiralux({"coffee.pcx", "/J+"}, run);
  EXPECT_NE(result.out.find("ALCHEMY.EXE MIRALUX.PCX -colorspace Gray -quality 18 -interlace none "
                            "-define jpeg:optimize-coding=false MIRALUX.JPG\nErreur DOS n° 2 : fichier non trouvé\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Ok."), std::string::npos) << result.out;
  EXPECT_FALSE(dir_.Exists("COFFEE.VDT"));
}

TEST_F(PhotoProgram, APictureCalledLikeTheResaveIsKept) {
  dir_.Write("MIRALUX.PCX", SamplePicture());
  testing::RunOptions run = InDir(dir_);
  run.expect_status = 1;
  for (const char* mode : {"/PCX+", "/J+"}) {
    const auto result = RunMiralux({"MIRALUX", mode}, run);
    EXPECT_EQ(result.out.substr(result.out.find(")\n") + 2),
              "Impossible de sauver sur l'image elle-même! (MIRALUX.PCX)\n")
        << result.out;
    EXPECT_EQ(dir_.Read("MIRALUX.PCX"), SamplePicture());
    EXPECT_FALSE(dir_.Exists("MIRALUX.TMP"));
    EXPECT_FALSE(dir_.Exists("MIRALUX.JPG"));
  }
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
  EXPECT_LT(result.out.find("cp TINY.JPG MIRALUX.JPG\n"), result.out.find("Traitement de MIRALUX.JPG"));
}

}  // namespace
}  // namespace miralux
