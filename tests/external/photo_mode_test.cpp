// The photo driver: the window kept on the screen, step 3 with its progress
// display, report line, test mode and disk errors, and the three step
// variants stopping at the first failed step, with the files they make in
// the run's own directory and the user's files left alone.
#include "external/photo_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "external/photo_codes.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "support/byte_text.h"
#include "support/in_scratch_directory.h"
#include "support/program_text.h"
#include "support/scoped_environment.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::kClearedLine;

TEST(ClampPhotoWindow, RowsStayOnTheScreen) {
  struct Case {
    uint8_t row, height, clamped_row, clamped_height;
  };
  const Case cases[] = {
      {20, 10, 15, 10},  // reaches row 29: moves up to end at row 24
      {0, 5, 1, 5},      // row 0 is the status row
      {0, 24, 1, 24},
      {1, 24, 1, 24},
      {3, 30, 1, 24},    // too high: 24 rows from row 1
      {24, 1, 24, 1},
      {12, 12, 12, 12},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.M.row = c.row;
    settings.M.height = c.height;
    settings.M.column = 7;
    ClampPhotoWindow(settings);
    EXPECT_EQ(settings.M.row, c.clamped_row) << int{c.row} << "," << int{c.height};
    EXPECT_EQ(settings.M.height, c.clamped_height) << int{c.row} << "," << int{c.height};
    EXPECT_EQ(settings.M.column, 7);
  }
}

// A whole JPEG file of 11 bytes: SOI, a scan (header 00 02, data 11 22 33), EOI.
const std::string kSmallJpeg = Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0x33, 0xFF, 0xD9});

std::string Identification() {
  return Bytes({0xFF, 0xFE, 0, static_cast<int>(kPhotoIdentification.size() + 2)}) +
         std::string(kPhotoIdentification);
}

class PhotoModeTest : public testing::InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    SetStartValues(settings_);
    settings_.RL = kSpeed1200;  // 120 codes a second
    settings_.OutputBase = "PAGE";
    settings_.V = 0;            // the lead-in is then US 0x41 0x40
  }

  std::string Wrap(bool* result = nullptr) {
    platform::ConsoleCapture capture;
    const bool ok = WrapPhoto(settings_, link_, "PH", jpeg_path_);
    if (result != nullptr) *result = ok;
    return capture.Text();
  }

  Settings settings_;
  MinitelLink link_;
  std::string jpeg_path_ = "PH.JPG";
};

TEST_F(PhotoModeTest, WrapsTheJpegAndSavesThePage) {
  scratch_.Write("PH.JPG", kSmallJpeg);
  bool ok = false;
  const std::string console = Wrap(&ok);
  EXPECT_TRUE(ok);
  const std::string page = Bytes({0x1F, 0x41, 0x40}) + Bytes({0xFF, 0xD8}) + Identification() +
                           Bytes({0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0x33, 0xFF, 0xD9});
  EXPECT_EQ(scratch_.Read("PAGE.VDT"), page);
  // One block: 0 % read before it, the spinner's first step, a space and
  // eight backspaces. 3 + 2 + 36 + 2 + 5 + 2 = 50 codes at 120 a second: 0.4 s.
  ASSERT_EQ(page.size(), 50u);
  EXPECT_EQ(console, "Traitement de PH.JPG  (0 Ko)\n"
                     "Codes traités ...   0%   \b- \b\b\b\b\b\b\b\b" +
                         kClearedLine + "50 codes (0.4s) dans 'PAGE.VDT'\n");
}

TEST_F(PhotoModeTest, ProgressShowsTheShareReadBeforeEachBlock) {
  // 600 bytes in blocks of 255, 255 and 90: 0 %, 42 % and 85 % read before
  // them. The tick counter stands still here, so the spinner turns once.
  scratch_.Write("PH.JPG", std::string(600, '\0'));
  const std::string console = Wrap();
  const std::string back = " \b\b\b\b\b\b\b\b";
  EXPECT_EQ(console, "Traitement de PH.JPG  (0 Ko)\n"
                     "Codes traités ...   0%   \b-" + back + " 42%   " + back + " 85%   " + back +
                         kClearedLine + "3 codes (0.0s) dans 'PAGE.VDT'\n");
}

TEST_F(PhotoModeTest, TestModeWritesNoFile) {
  scratch_.Write("PH.JPG", kSmallJpeg);
  settings_.T = 1;
  bool ok = false;
  const std::string console = Wrap(&ok);
  EXPECT_TRUE(ok);
  const std::string last_line = "50 codes (0.4s) dans 'PAGE.VDT' ─── TEST ───\n";
  EXPECT_EQ(console.substr(console.size() - last_line.size()), last_line);
  EXPECT_FALSE(scratch_.Exists("PAGE.VDT"));
}

TEST_F(PhotoModeTest, AMissingJpegIsADiskError) {
  bool ok = true;
  EXPECT_EQ(Wrap(&ok), "Erreur disque n° 2\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(PhotoModeTest, AReadErrorIsNoEndOfFileAndSavesNoPage) {
  // The kernel refuses to read the start of a process's memory: EIO.
  jpeg_path_ = "/proc/self/mem";
  bool ok = true;
  const std::string console = Wrap(&ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "Traitement de PH.JPG  (0 Ko)\nCodes traités ... " + kClearedLine + "Erreur disque n° 31\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(PhotoModeTest, AnOutputThatCannotBeCreatedIsADiskError) {
  scratch_.Write("PH.JPG", kSmallJpeg);
  settings_.OutputBase = "missing/PAGE";
  bool ok = true;
  const std::string console = Wrap(&ok);
  EXPECT_FALSE(ok);
  const std::string last_line = "50 codes (0.4s) dans 'missing/PAGE.VDT'Erreur disque n° 3\n";
  EXPECT_EQ(console.substr(console.size() - last_line.size()), last_line);
}

class PhotoDriverTest : public PhotoModeTest {
 protected:
  void TearDown() override {
    platform::RemoveRunDirectory(working_);
    PhotoModeTest::TearDown();
  }

  std::string Convert(uint8_t submode, bool* result = nullptr) {
    settings_.mode = ConversionMode::Photo;
    settings_.photo_submode = submode;
    settings_.PcxName = "PICTURE.PCX";
    Sampling sampling;
    sampling.target_width = 2;
    sampling.source_rect.height = 1;
    AllocateSampleRows(sampling, 1);
    settings_.RD.y = 1;
    settings_.M.height = 1;
    platform::ConsoleCapture capture;
    const bool ok = ConvertPhoto(settings_, sampling, [&] { ++rows_read_; }, link_, "PH", working_);
    if (result != nullptr) *result = ok;
    return capture.Text();
  }
  // The files the run made for itself, in its own directory.
  std::vector<std::string> WorkingEntries() const { return Entries(working_.path); }

  testing::ScratchDir temporary_root_;
  testing::ScopedEnvironment tmpdir_{"TMPDIR", temporary_root_.path()};
  platform::RunDirectory working_;
  int rows_read_ = 0;
};

TEST_F(PhotoDriverTest, WrapOnlyUsesTheJpegThatIsThere) {
  scratch_.Write("PH.JPG", kSmallJpeg);
  settings_.JEX = "false";  // never run
  bool ok = false;
  const std::string console = Convert(kPhotoWrapOnly, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(console.rfind("Traitement de PH.JPG", 0), 0u) << console;
  EXPECT_EQ(rows_read_, 0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PAGE.VDT", "PH.JPG"}));
}

TEST_F(PhotoDriverTest, ConvertAndWrapRunsTheConverterOnTheExistingPicture) {
  // The picture of the current directory, named as it is really called; the
  // JPEG is the run's own, and a JPEG of the user's beside it stays as it is.
  scratch_.Write("ph.pcx", "the picture");
  scratch_.Write("PH.JPG", "the user's photo");
  settings_.JEX = "cp";
  settings_.JPA = "~S ~D";
  bool ok = false;
  const std::string console = Convert(kPhotoConvertWrap, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(console.rfind("cp ph.pcx " + working_.path + "/PH.JPG\nTraitement de PH.JPG  (0 Ko)\n", 0), 0u)
      << console;
  EXPECT_EQ(rows_read_, 0);
  EXPECT_EQ(WorkingEntries(), std::vector<std::string>{"PH.JPG"});
  EXPECT_EQ(scratch_.Read("PH.JPG"), "the user's photo");
}

TEST_F(PhotoDriverTest, NothingToRunStopsBeforeStepThree) {
  scratch_.Write("PH.JPG", kSmallJpeg);
  settings_.JEX = "";
  bool ok = true;
  EXPECT_EQ(Convert(kPhotoConvertWrap, &ok), "Rien à éxécuter !\n");
  EXPECT_FALSE(ok);
  EXPECT_FALSE(scratch_.Exists("PAGE.VDT"));
}

TEST_F(PhotoDriverTest, AllStepsWithTheRowsOfTheWindow) {
  scratch_.Write("SOURCE.JPG", kSmallJpeg);
  // The user's own files under the working files' names are never touched.
  scratch_.Write("ph.jpg", "the user's photo");
  scratch_.Write("PH.PCX", "the user's picture");
  settings_.JEX = "cp";
  settings_.JPA = "SOURCE.JPG ~D";
  bool ok = false;
  const std::string console = Convert(kPhotoAllSteps, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rows_read_, 1);
  EXPECT_NE(console.find("Fichier PCX créé: PH.PCX  (0 Ko)\ncp SOURCE.JPG " + working_.path + "/PH.JPG\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(WorkingEntries(), (std::vector<std::string>{"PH.JPG", "PH.PCX"}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PAGE.VDT", "PH.PCX", "SOURCE.JPG", "ph.jpg"}));
  EXPECT_EQ(scratch_.Read("ph.jpg"), "the user's photo");
  EXPECT_EQ(scratch_.Read("PH.PCX"), "the user's picture");
}

TEST_F(PhotoDriverTest, NoPrivateDirectoryRunsNoStep) {
  const testing::ScopedEnvironment tmpdir("TMPDIR", temporary_root_.File("missing"));
  settings_.JEX = "touch";
  settings_.JPA = "RAN";
  for (const uint8_t submode : {kPhotoAllSteps, kPhotoConvertWrap}) {
    bool ok = true;
    EXPECT_EQ(Convert(submode, &ok), "Impossible de créer un fichier temporaire!\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(rows_read_, 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

TEST_F(PhotoDriverTest, AFailedResaveRunsNoConverter) {
  settings_.JEX = "touch";
  settings_.JPA = "RAN";
  settings_.M.height = 1;
  bool ok = true;
  platform::SimulateDiskSpace(0);
  const std::string console = Convert(kPhotoAllSteps, &ok);
  platform::SimulateDiskSpace(-1);
  EXPECT_EQ(console.substr(console.size() - 22), "Sauvegarde impossible\n");
  EXPECT_FALSE(ok);
  EXPECT_FALSE(scratch_.Exists("RAN"));
  EXPECT_EQ(WorkingEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace miralux
