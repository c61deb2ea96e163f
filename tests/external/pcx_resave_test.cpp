// The PCX re-save: window rows taken from the row source and written as
// pixel lines of 6-bit levels, its progress display and messages, the move to
// the final name in one step, and the faults it must not make: a write error
// taken for a picture, the picture overwritten by its own re-save, the old
// file lost. ImageMagick reads a re-saved picture back.
#include "external/pcx_resave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "external/independent_tools.h"
#include "external/pcx_writer.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "support/byte_text.h"
#include "support/in_scratch_directory.h"
#include "support/program_text.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::kClearedLine;

std::string HeaderOf(uint16_t width, uint16_t lines) {
  const auto header = PcxHeaderBytes(width, lines);
  return std::string(reinterpret_cast<const char*>(header.data()), header.size());
}

std::string PaletteTail() {
  std::string tail = "\x0C";
  for (int i = 0; i < 256; ++i) tail += std::string(3, static_cast<char>(i < 64 ? 4 * i : 0));
  return tail;
}

class PcxResaveTest : public testing::InScratchDirectory {
 protected:
  // A window of `rows` character rows of `width` samples, RD.y sample rows
  // each (and one read-ahead row, as the DRCS setup allocates), from a
  // picture of 50 lines. Each call of the row source takes the next entry of
  // `pictures` (RD.y sample rows) and moves the picture line on by 10.
  void Prepare(int width, int rows, int lines_per_row) {
    settings_.M.row = 3;
    settings_.M.height = static_cast<uint8_t>(rows);
    settings_.RD.y = static_cast<uint8_t>(lines_per_row);
    settings_.PcxName = "PICTURE.PCX";
    sampling_.target_width = static_cast<uint16_t>(width);
    sampling_.source_rect.height = 50;
    AllocateSampleRows(sampling_, lines_per_row + 1);
  }

  RowSource Rows() {
    return [this] {
      ++calls_;
      const auto& rows = pictures_.at(static_cast<std::size_t>(calls_ - 1));
      for (std::size_t k = 0; k < rows.size(); ++k) sampling_.sample_rows[k] = rows[k];
      sampling_.decoded_rows += 10;
    };
  }

  bool Resave(std::string* console = nullptr) {
    platform::ConsoleCapture capture;
    const bool ok = ResavePcx(settings_, sampling_, Rows(), "TEST");
    if (console != nullptr) *console = capture.Text();
    return ok;
  }

  Settings settings_;
  Sampling sampling_;
  std::vector<std::vector<std::vector<uint8_t>>> pictures_;
  int calls_ = 0;
};

TEST_F(PcxResaveTest, WritesEachWindowRowAsPixelLines) {
  Prepare(4, 2, 2);
  pictures_ = {
      {{0x45, 0x45, 0x45, 0x05}, {1, 2, 3, 0xFF}},  // masked: 5 5 5 5, then 1 2 3 63
      {{10, 10, 10, 10}, {0, 0, 63, 63}},
  };
  std::string console;
  ASSERT_TRUE(Resave(&console));
  EXPECT_EQ(calls_, 2);
  EXPECT_EQ(console, "Traitement ... Ligne n°" + std::string("1/2  (1/50)  ") + std::string(13, '\b') +
                         "2/2  (11/50)  " + std::string(14, '\b') + kClearedLine +
                         "Fichier PCX créé: TEST.PCX  (0 Ko)\n");
  EXPECT_EQ(scratch_.Read("TEST.PCX"),
            HeaderOf(4, 4) + Bytes({0xC4, 5, 1, 2, 3, 0x3F, 0xC4, 10, 0, 0, 0x3F, 0x3F}) + PaletteTail());
  EXPECT_FALSE(scratch_.Exists("MIRALUX.TMP"));
}

TEST_F(PcxResaveTest, ReplacesAnExistingFileAndShowsTheNewSize) {
  // The default window: 24 rows of 320 samples, 10 sample rows each, with
  // alternating levels (no runs): 128 + 320 x 240 + 769 = 77697 bytes, 75 Ko.
  Prepare(320, 24, 10);
  std::vector<uint8_t> alternating(320);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 1 : 2;
  pictures_.assign(24, std::vector<std::vector<uint8_t>>(10, alternating));
  scratch_.Write("TEST.PCX", "the old picture");
  std::string console;
  ASSERT_TRUE(Resave(&console));
  EXPECT_EQ(scratch_.Read("TEST.PCX").size(), 77697u);
  const std::string last_line = "Fichier PCX créé: TEST.PCX  (75 Ko)\n";
  EXPECT_EQ(console.substr(console.size() - last_line.size()), last_line);
}

TEST_F(PcxResaveTest, ThePictureItselfIsNeverOverwritten) {
  Prepare(4, 1, 1);
  pictures_ = {{{1, 2, 3, 4}}};
  struct Case {
    const char* file;      // the picture on disk
    const char* pcx_name;  // how the command line named it
    const char* message;
  };
  const Case cases[] = {
      {"TEST.PCX", "TEST.PCX", "Impossible de sauver sur l'image elle-même! (TEST.PCX)\n"},
      {"test.pcx", "./TEST.PCX", "Impossible de sauver sur l'image elle-même! (TEST.PCX)\n"},
  };
  for (const Case& c : cases) {
    scratch_.Write(c.file, "the picture");
    settings_.PcxName = c.pcx_name;
    std::string console;
    EXPECT_FALSE(Resave(&console)) << c.file;
    EXPECT_EQ(console, c.message) << c.file;
    EXPECT_EQ(scratch_.Read(c.file), "the picture") << c.file;
    EXPECT_EQ(Entries(), std::vector<std::string>{c.file});
    EXPECT_EQ(calls_, 0);
    std::filesystem::remove(c.file);
  }
}

TEST_F(PcxResaveTest, ATargetThatIsNoRegularFileIsLeftAlone) {
  // Only a regular file is replaced: nothing is written, no row is read, and
  // the FIFO, device link or directory under the final name stays as it is.
  Prepare(4, 1, 1);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::filesystem::file_type type;
  };
  const Case cases[] = {
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("TEST.PCX", 0644), 0); }, std::filesystem::file_type::fifo},
      {"a link to a device", [] { ASSERT_EQ(::symlink("/dev/null", "TEST.PCX"), 0); },
       std::filesystem::file_type::character},
      {"a directory", [] { std::filesystem::create_directory("TEST.PCX"); }, std::filesystem::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    std::string console;
    EXPECT_FALSE(Resave(&console));
    EXPECT_EQ(console, "Impossible de créer un fichier temporaire!\n");
    EXPECT_EQ(std::filesystem::status("TEST.PCX").type(), c.type);
    EXPECT_EQ(Entries(), std::vector<std::string>{"TEST.PCX"});
    EXPECT_EQ(calls_, 0);
    std::filesystem::remove("TEST.PCX");
  }
}

TEST_F(PcxResaveTest, AWriteErrorLeavesNoPictureAndKeepsTheOldOne) {
  // A disk with room for part of the picture only.
  Prepare(4, 1, 1);
  pictures_ = {{{1, 2, 3, 4}}};
  scratch_.Write("TEST.PCX", "the old picture");
  platform::SimulateDiskSpace(200);
  std::string console;
  EXPECT_FALSE(Resave(&console));
  platform::SimulateDiskSpace(-1);
  EXPECT_EQ(console, "Traitement ... Ligne n°1/1  (1/50)  " + std::string(13, '\b') + kClearedLine +
                         "Sauvegarde impossible\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TEST.PCX"});
  EXPECT_EQ(scratch_.Read("TEST.PCX"), "the old picture");
}

TEST_F(PcxResaveTest, ImageMagickReadsBackTheSixtyFourLevels) {
  if (!testing::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed: PCX read-back not checked";
  // One window row of 64 samples, levels 0 to 63, then 63 down to 0.
  Prepare(64, 1, 2);
  std::vector<uint8_t> up(64), down(64);
  for (int i = 0; i < 64; ++i) {
    up[i] = static_cast<uint8_t>(i);
    down[i] = static_cast<uint8_t>(63 - i);
  }
  pictures_ = {{up, down}};
  ASSERT_TRUE(Resave());
  int status = -1;
  const std::string grey = testing::ShellOutput("convert TEST.PCX -depth 8 gray:-", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(grey.size(), 128u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(grey[i]), 4 * i) << i;
    EXPECT_EQ(static_cast<uint8_t>(grey[64 + i]), 4 * (63 - i)) << i;
  }
  EXPECT_EQ(testing::ShellOutput("convert TEST.PCX -format '%w %h' info:"), "64 2");
}

}  // namespace
}  // namespace miralux
