#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/in_scratch_directory.h"

namespace miralux::platform {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public testing::InScratchDirectory {
 protected:
  void TearDown() override {
    SimulateDiskSpace(-1);
    InScratchDirectory::TearDown();
  }

  // Writes `bytes` in pieces of 10 as a replacement of `dos_name` and commits.
  bool Replace(std::string_view dos_name, const std::string& bytes) {
    ReplacingFile file;
    if (!BeginReplacement(dos_name, file)) return false;
    for (std::size_t at = 0; at < bytes.size(); at += 10) {
      WriteReplacement(file, bytes.data() + at, std::min<std::size_t>(10, bytes.size() - at));
    }
    return CommitReplacement(file);
  }

  static mode_t Mode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
};

TEST_F(ReplacingFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
  scratch_.Write("image1.vdt", "old page");
  ReplacingFile file;
  ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
  ASSERT_TRUE(WriteReplacement(file, "new", 3));
  // Meanwhile the old page is whole, and the new one sits beside it.
  EXPECT_EQ(scratch_.Read("image1.vdt"), "old page");
  EXPECT_EQ(Entries().size(), 2u);
  ASSERT_TRUE(WriteReplacement(file, " page!", 6));
  ASSERT_TRUE(CommitReplacement(file));
  // Replaced under its real name, with nothing left beside it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"image1.vdt"});
  EXPECT_EQ(scratch_.Read("image1.vdt"), "new page!");
}

TEST_F(ReplacingFileTest, ALinuxPathIsUsedAsItIs) {
  fs::create_directory("out");
  ReplacingFile file;
  ASSERT_TRUE(BeginPathReplacement("out/view.png", file));
  ASSERT_TRUE(WriteReplacement(file, "png", 3));
  ASSERT_TRUE(CommitReplacement(file));
  EXPECT_EQ(Entries("out"), std::vector<std::string>{"view.png"});
}

TEST_F(ReplacingFileTest, ANewFileGetsTheUpperCaseName) {
  ASSERT_TRUE(Replace("image2.cfg", "x"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE2.CFG"});
}

TEST_F(ReplacingFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  scratch_.Write("IMAGE1.VDT", "old page");
  const std::string page(100, 'p');
  struct Case {
    const char* what;
    int64_t space;
  };
  for (const Case& c : {Case{"nothing fits", 0}, Case{"part fits", 35}, Case{"all but a byte", 99}}) {
    SCOPED_TRACE(c.what);
    SimulateDiskSpace(c.space);
    ReplacingFile file;
    ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
    bool all_written = true;
    for (std::size_t at = 0; at < page.size(); at += 10) all_written &= WriteReplacement(file, page.data() + at, 10);
    EXPECT_FALSE(all_written);
    EXPECT_TRUE(file.failed);
    EXPECT_FALSE(CommitReplacement(file));
    EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE1.VDT"});
    EXPECT_EQ(scratch_.Read("IMAGE1.VDT"), "old page");
  }
  // With room again, the same replacement succeeds.
  SimulateDiskSpace(100);
  EXPECT_TRUE(Replace("IMAGE1.VDT", page));
  EXPECT_EQ(scratch_.Read("IMAGE1.VDT"), page);
}

TEST_F(ReplacingFileTest, AbandonedOrCutShortByTheEndOfTheProgram) {
  scratch_.Write("IMAGE1.VDT", "old page");
  ReplacingFile file;
  ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
  WriteReplacement(file, "half", 4);
  AbandonReplacement(file);
  EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE1.VDT"});

  // A program that ends before the commit (a break) removes the temporary file.
  ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
  WriteReplacement(file, "half", 4);
  EXPECT_EQ(Entries().size(), 2u);
  RunExitChain();
  EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE1.VDT"});
  EXPECT_EQ(scratch_.Read("IMAGE1.VDT"), "old page");
  AbandonReplacement(file);
}

TEST_F(ReplacingFileTest, RefusedWhereCreatingTheFileWouldBe) {
  fs::create_directory("IMAGE1.VDT");
  scratch_.Write("LOCKED.VDT", "read only");
  fs::permissions("LOCKED.VDT", fs::perms::owner_read);
  struct Case {
    const char* name;
    FileError error;
  };
  for (const Case& c : {Case{"IMAGE1.VDT", FileError::AccessDenied},  // a directory in the way
                        Case{"nodir/IMAGE1.VDT", FileError::InvalidPath}}) {
    SCOPED_TRACE(c.name);
    ReplacingFile file;
    FileError error = FileError::None;
    EXPECT_FALSE(BeginReplacement(c.name, file, &error));
    EXPECT_EQ(error, c.error);
  }
  if (::geteuid() != 0) {  // root may write anything
    ReplacingFile file;
    FileError error = FileError::None;
    EXPECT_FALSE(BeginReplacement("LOCKED.VDT", file, &error));
    EXPECT_EQ(error, FileError::AccessDenied);
  }
  EXPECT_EQ(scratch_.Read("LOCKED.VDT"), "read only");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMAGE1.VDT", "LOCKED.VDT"}));
}

TEST_F(ReplacingFileTest, KeepsAnOldFilesPermissionsAndSymbolicLinks) {
  scratch_.Write("pages/real.vdt", "old");
  fs::permissions("pages/real.vdt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("pages/real.vdt", "LINKED.VDT");
  ASSERT_TRUE(Replace("LINKED.VDT", "new"));
  EXPECT_TRUE(fs::is_symlink("LINKED.VDT"));
  EXPECT_EQ(scratch_.Read("pages/real.vdt"), "new");
  EXPECT_EQ(Mode("pages/real.vdt"), 0640u);
  EXPECT_EQ(Entries("pages"), std::vector<std::string>{"real.vdt"});
}

}  // namespace
}  // namespace miralux::platform
