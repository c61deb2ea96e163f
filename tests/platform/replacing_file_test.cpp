/*
 * Checks that a file is replaced whole or not at all: the new bytes collect in a temporary file
 * beside the old one, and the commit puts them under the final name. A replacement is begun,
 * written, then committed or abandoned; a failed write is remembered in the ReplacingFile and
 * makes the commit return false. The tests list the scratch directory afterwards, so a temporary
 * file left behind shows up as an extra entry. The later tests commit two files as a pair, where a
 * failure of either has to leave the old page in place.
 */
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/in_scratch_directory.h"

namespace miralux::platform {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public testing::InScratchDirectory {
 protected:
  void TearDown() override {
    // The simulated limit is not part of the fixture and would carry over into the next test; -1
    // takes it off.
    SimulateDiskSpace(-1);
    InScratchDirectory::TearDown();
  }

  // Writes `bytes` in pieces of 10 as a replacement of `dos_name` and commits.
  bool Replace(std::string_view dos_name, const std::string& bytes) {
    ReplacingFile file;
    if (!BeginReplacement(dos_name, file)) return false;
    for (std::size_t at = 0; at < bytes.size(); at += 10) {
      // The result can be dropped here, because a failed piece marks the file and the commit then
      // returns false. 25 bytes go out as 10, 10 and 5; an empty string goes straight to the
      // commit.
      WriteReplacement(file, bytes.data() + at, std::min<std::size_t>(10, bytes.size() - at));
    }
    return CommitReplacement(file);
  }

  static mode_t Mode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type and keeps the permission bits, so the result compares directly
    // with an octal mode such as 0640.
    return info.st_mode & 07777;
  }
};

TEST_F(ReplacingFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
  scratch_.Write("image1.vdt", "old page");
  ReplacingFile file;
  // The DOS name finds image1.vdt whatever its case, and the commit below keeps the spelling on
  // the disk.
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
  // No upper-casing on this route: view.png keeps its spelling, unlike a new file begun by its DOS
  // name.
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
  // Pieces are 10 bytes. With 35 bytes of room the fourth is the first to fail, with 99 only the
  // tenth.
  for (const Case& c : {Case{"nothing fits", 0}, Case{"part fits", 35}, Case{"all but a byte", 99}}) {
    SCOPED_TRACE(c.what);
    SimulateDiskSpace(c.space);
    ReplacingFile file;
    ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
    bool all_written = true;
    // The &= does not stop the loop, so writing goes on after a failure, and file.failed must
    // still be set at the end.
    for (std::size_t at = 0; at < page.size(); at += 10) all_written &= WriteReplacement(file, page.data() + at, 10);
    EXPECT_FALSE(all_written);
    EXPECT_TRUE(file.failed);
    EXPECT_FALSE(CommitReplacement(file));
    // The failed commit has removed the temporary file itself; no call to AbandonReplacement is
    // needed.
    EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE1.VDT"});
    EXPECT_EQ(scratch_.Read("IMAGE1.VDT"), "old page");
  }
  // With room again, the same replacement succeeds.
  SimulateDiskSpace(100);
  // The page is exactly 100 bytes, so a disk filled to its last byte still counts as success.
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
  // Runs the steps registered for the end of the program while the test itself goes on, so their
  // effect can be seen.
  RunExitChain();
  EXPECT_EQ(Entries(), std::vector<std::string>{"IMAGE1.VDT"});
  EXPECT_EQ(scratch_.Read("IMAGE1.VDT"), "old page");
  // The temporary file is already gone here, and abandoning has to cope with that.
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
    // A rename needs write permission on the directory only, so the read-only page would be
    // replaced if the file's own permission were not checked first.
    EXPECT_FALSE(BeginReplacement("LOCKED.VDT", file, &error));
    EXPECT_EQ(error, FileError::AccessDenied);
  }
  EXPECT_EQ(scratch_.Read("LOCKED.VDT"), "read only");
  // The refused attempts left no temporary file either.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMAGE1.VDT", "LOCKED.VDT"}));
}

TEST_F(ReplacingFileTest, KeepsAnOldFilesPermissionsAndSymbolicLinks) {
  scratch_.Write("pages/real.vdt", "old");
  fs::permissions("pages/real.vdt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("pages/real.vdt", "LINKED.VDT");
  // Renaming onto LINKED.VDT would put a plain file in place of the link. The replacement
  // therefore has to follow the link and work on pages/real.vdt.
  ASSERT_TRUE(Replace("LINKED.VDT", "new"));
  EXPECT_TRUE(fs::is_symlink("LINKED.VDT"));
  EXPECT_EQ(scratch_.Read("pages/real.vdt"), "new");
  EXPECT_EQ(Mode("pages/real.vdt"), 0640u);
  EXPECT_EQ(Entries("pages"), std::vector<std::string>{"real.vdt"});
}

TEST_F(ReplacingFileTest, ALinkToAFileNotThereYetMakesItWhereTheLinkPoints) {
  // PAGE.VDT -> out/page.lnk -> page.vdt, relative to out/, not there yet.
  fs::create_directory("out");
  fs::create_symlink("page.vdt", "out/page.lnk");
  fs::create_symlink("out/page.lnk", "PAGE.VDT");
  // Both links are followed although the last target is missing. The new file is spelled as the
  // link gives it, page.vdt, not in upper case like other new files.
  ASSERT_TRUE(Replace("PAGE.VDT", "new page"));
  EXPECT_TRUE(fs::is_symlink("PAGE.VDT"));
  EXPECT_TRUE(fs::is_symlink("out/page.lnk"));
  EXPECT_EQ(scratch_.Read("out/page.vdt"), "new page");
  EXPECT_EQ(Entries("out"), (std::vector<std::string>{"page.lnk", "page.vdt"}));
}

TEST_F(ReplacingFileTest, AWholeFileAtOnceAndALogFromItsStart) {
  scratch_.Write("page.vdt", "an old page");
  // Starts at a value that is not 0, so the check below proves that success sets it.
  int error_number = -2;
  ASSERT_TRUE(ReplacePathWith("page.vdt", "new", error_number));
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(scratch_.Read("page.vdt"), "new");
  EXPECT_FALSE(ReplacePathWith("no/such/dir/page.vdt", "new", error_number));
  EXPECT_EQ(error_number, ENOENT);

  scratch_.Write("journal", "an old journal");
  // A log has no commit: opening it empties the old file, and each write lands under the real
  // name. The caller closes the descriptor.
  const int fd = OpenLogFile("journal", error_number);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "heard", 5), 5);  // there at once, for whoever reads it
  EXPECT_EQ(scratch_.Read("journal"), "heard");
  ::close(fd);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"journal", "page.vdt"}));
}

TEST_F(ReplacingFileTest, OnlyARegularFileIsReplaced) {
  // Whatever else stands under the name is refused, and stays as it was.
  struct Case {
    const char* what;
    // Puts the obstacle under the given name.
    std::function<void(const char*)> make;
    fs::file_type type;
    // The error_number expected from a refused replacement; a directory has its own, EISDIR.
    int reason;
  };
  const Case cases[] = {
      {"a FIFO", [](const char* name) { ASSERT_EQ(::mkfifo(name, 0644), 0); }, fs::file_type::fifo, kNotRegularFile},
      {"a link to /dev/null", [](const char* name) { ASSERT_EQ(::symlink("/dev/null", name), 0); },
       fs::file_type::character, kNotRegularFile},
      {"a socket",
       [](const char* name) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, name);
         // Binding creates the name in the directory, and it stays there as a socket after the
         // descriptor is closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       fs::file_type::socket, kNotRegularFile},
      {"a directory", [](const char* name) { fs::create_directory(name); }, fs::file_type::directory, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make("OUT.VDT");
    EXPECT_FALSE(IsReplaceable("OUT.VDT"));
    for (const bool by_path : {false, true}) {
      ReplacingFile file;
      FileError error = FileError::None;
      EXPECT_FALSE(by_path ? BeginPathReplacement("OUT.VDT", file, &error) : BeginReplacement("OUT.VDT", file, &error));
      // The FileError is the same for every kind of obstacle; error_number tells them apart.
      EXPECT_EQ(error, FileError::AccessDenied);
      EXPECT_EQ(file.error_number, c.reason);
    }
    int error_number = 0;
    EXPECT_FALSE(ReplacePathWith("OUT.VDT", "page", error_number));
    EXPECT_EQ(error_number, c.reason);
    EXPECT_EQ(OpenLogFile("OUT.VDT", error_number), -1);  // a log is no more written into it
    // Unlike a replacement, a log gives kNotRegularFile for a directory as well.
    EXPECT_EQ(error_number, kNotRegularFile);
    // The status follows a link, so the link to /dev/null shows as a character device.
    EXPECT_EQ(fs::status("OUT.VDT").type(), c.type);
    EXPECT_EQ(Entries(), std::vector<std::string>{"OUT.VDT"});
    // Clears the name for the next case. For the link this removes the link, not its target.
    fs::remove("OUT.VDT");
  }
  EXPECT_EQ(ReplacementFailure(kNotRegularFile), "not a regular file");
  // The module's own code has its own wording; an errno value gets the system's text.
  EXPECT_EQ(ReplacementFailure(ENOSPC), "No space left on device");
  // A name with nothing under it is free to be created.
  EXPECT_TRUE(IsReplaceable("ABSENT.VDT"));
}

TEST_F(ReplacingFileTest, ADeviceNodeIsLeftAlone) {
  // Run as root, a device named like the page would have been replaced.
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  ASSERT_EQ(::mknod("IMAGE1.VDT", S_IFCHR | 0666, ::makedev(1, 3)), 0);  // as /dev/null
  ReplacingFile file;
  EXPECT_FALSE(BeginReplacement("IMAGE1.VDT", file));
  // Permissions do not stop root, so the refusal has to come from the type of the file.
  EXPECT_EQ(file.error_number, kNotRegularFile);
  EXPECT_EQ(fs::status("IMAGE1.VDT").type(), fs::file_type::character);
}

TEST_F(ReplacingFileTest, TheReasonOfAFailedWriteIsKept) {
  scratch_.Write("IMAGE1.VDT", "old page");
  SimulateDiskSpace(2);
  ReplacingFile file;
  ASSERT_TRUE(BeginReplacement("IMAGE1.VDT", file));
  EXPECT_FALSE(WriteReplacement(file, "page", 4));
  // The commit fails because of the earlier write and must leave that write's ENOSPC in place.
  EXPECT_FALSE(CommitReplacement(file));
  EXPECT_EQ(file.error_number, ENOSPC);
}

class ReplacingPairTest : public ReplacingFileTest {
 protected:
  // Leaves both files written but not committed, each still in its temporary file, so a test can
  // interfere before the pair is committed.
  void Begin(const std::string& first_bytes, const std::string& second_bytes) {
    ASSERT_TRUE(BeginReplacement("PIC.VDT", first_));
    ASSERT_TRUE(BeginReplacement("PIC.DRC", second_));
    WriteReplacement(first_, first_bytes.data(), first_bytes.size());
    WriteReplacement(second_, second_bytes.data(), second_bytes.size());
  }
  // Members rather than locals, so that the spoil functions in the table below can reach them
  // through this.
  ReplacingFile first_;
  ReplacingFile second_;
};

TEST_F(ReplacingPairTest, BothTakeTheirPlaces) {
  scratch_.Write("PIC.VDT", "old page");
  Begin("new page", "new definitions");
  ASSERT_TRUE(CommitReplacementPair(first_, second_));
  EXPECT_EQ(scratch_.Read("PIC.VDT"), "new page");
  EXPECT_EQ(scratch_.Read("PIC.DRC"), "new definitions");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PIC.DRC", "PIC.VDT"}));
}

TEST_F(ReplacingPairTest, WhenEitherFailsNeitherReplacesTheOldPair) {
  struct Case {
    const char* what;
    // Runs between the writes and the commit.
    std::function<void()> spoil;
    // Whether the error is expected in first_; otherwise it belongs in second_.
    bool first_fails;
  };
  const Case cases[] = {
      {"the first file's write", [this] { first_.failed = true; first_.error_number = EIO; },
       true},
      {"the second file's write", [this] { second_.failed = true; second_.error_number = EIO; },
       false},
      // The first file is already renamed when the second rename fails: a
      // directory that took the second name meanwhile.
      {"the second rename",
       [this] {
         fs::remove("PIC.DRC");
         // Writing a file inside makes PIC.DRC a directory, and a plain file cannot be renamed
         // onto a directory.
         scratch_.Write("PIC.DRC/inside", "x");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_.Write("PIC.VDT", "old page");
    scratch_.Write("PIC.DRC", "old definitions");
    Begin("new page", "new definitions");
    c.spoil();
    EXPECT_FALSE(CommitReplacementPair(first_, second_));
    // In the rename case first_ was renamed and then undone, yet its error_number stays 0: only
    // the file that caused the failure carries a reason.
    EXPECT_EQ(first_.error_number != 0, c.first_fails);
    EXPECT_NE(first_.error_number != 0 ? first_.error_number : second_.error_number, 0);
    // In the rename case the new page had already taken this name, so the old one must have been
    // put back.
    EXPECT_EQ(scratch_.Read("PIC.VDT"), "old page");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"PIC.DRC", "PIC.VDT"}));
    // PIC.DRC may be a file or a directory with contents by now; remove_all handles both.
    fs::remove_all("PIC.DRC");
    // Fresh objects drop the failed mark and error number that the case left behind.
    first_ = ReplacingFile{};
    second_ = ReplacingFile{};
  }
  // Without an old page, a failed pair leaves none either.
  fs::remove("PIC.VDT");
  Begin("new page", "new definitions");
  scratch_.Write("PIC.DRC/inside", "x");
  EXPECT_FALSE(CommitReplacementPair(first_, second_));
  // The new page was already in place and had no old one to give way to, so undoing the first
  // rename means removing it. Only the directory remains.
  EXPECT_EQ(Entries(), std::vector<std::string>{"PIC.DRC"});
}

}  // namespace
}  // namespace miralux::platform
