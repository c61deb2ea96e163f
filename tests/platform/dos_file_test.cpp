#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "support/in_scratch_directory.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"

namespace miralux::platform {
namespace {

namespace fs = std::filesystem;

// Runs a test inside a fresh scratch directory and comes back afterwards.
class DosFileTest : public testing::InScratchDirectory {
 protected:
  std::string ReadAll(std::string_view dos_name, FileError* error = nullptr) {
    DosFile file;
    if (!OpenFile(dos_name, file, error)) return "<not opened>";
    std::string bytes;
    char buffer[64];
    int64_t n;
    while ((n = ReadFile(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    CloseFile(file);
    return bytes;
  }

  void Write(std::string_view dos_name, const std::string& bytes) {
    DosFile file;
    ASSERT_TRUE(CreateFile(dos_name, file));
    ASSERT_TRUE(WriteFile(file, bytes.data(), bytes.size()));
    CloseFile(file);
  }

};

// A name stands for a file only when it picks it out alone: its exact name,
// else the one entry differing in case, else (to read, for an 8.3 name) the
// one entry it is the 8.3 form of. An output is never a look-alike.
TEST_F(DosFileTest, ANameIsTheFileItNames) {
  struct Entry {
    const char* name;
    const char* content;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;  // the folder's entries before
    const char* name;            // the name given
    bool dos_name;               // a DOS name, else a Linux name as the user gave it
    NameUse use;
    const char* file;            // the entry read, or written (a new one when not among the entries)
  };
  const Case cases[] = {
      {"the exact name", {{"image1.pcx", "a"}, {"IMAGE1.PCX", "b"}}, "image1.pcx", false, NameUse::kRead, "image1.pcx"},
      {"the exact name, upper case", {{"image1.pcx", "a"}, {"IMAGE1.PCX", "b"}}, "IMAGE1.PCX", true, NameUse::kRead, "IMAGE1.PCX"},
      {"another case", {{"image1.pcx", "a"}}, "IMAGE1.PCX", true, NameUse::kRead, "image1.pcx"},
      {"another case, written", {{"result.vdt", "a"}}, "RESULT.VDT", true, NameUse::kWrite, "result.vdt"},
      {"two in another case", {{"Image2.pcx", "a"}, {"image2.pcx", "b"}}, "IMAGE2.PCX", true, NameUse::kRead, "IMAGE2.PCX"},
      {"a unique look-alike", {{"holiday_photograph.pcx", "a"}}, "HOLIDAY_.PCX", true, NameUse::kRead, "holiday_photograph.pcx"},
      {"two look-alikes", {{"summer_2023.pcx", "a"}, {"summer_2024.pcx", "b"}}, "SUMMER_2.PCX", true, NameUse::kRead, "SUMMER_2.PCX"},
      {"a case match before a look-alike", {{"SUNSET_BEACH.PCX", "a"}, {"sunset_b.pcx", "b"}}, "SUNSET_B.PCX", true, NameUse::kRead, "sunset_b.pcx"},
      {"an output whose 8.3 form names a long file", {{"img_2024_notes.vdt", "a"}}, "IMG_2024.VDT", true, NameUse::kWrite, "IMG_2024.VDT"},
      {"a long name beside its look-alikes", {{"IMG_20240512_093000.jpg", "a"}, {"IMG_20240601_120000.jpg", "b"}}, "IMG_20240601_120000.jpg", false, NameUse::kRead, "IMG_20240601_120000.jpg"},
      {"a long name is no look-alike", {{"IMG_20240512_093000.jpg", "a"}}, "IMG_20240601_120000.jpg", false, NameUse::kRead, "IMG_20240601_120000.jpg"},
      {"a long output, new", {{"IMG_2024.VDT", "a"}}, "IMG_20240601_120000.VDT", false, NameUse::kWrite, "IMG_20240601_120000.VDT"},
      {"a long name in another case", {{"img_20240601_120000.vdt", "a"}}, "IMG_20240601_120000.VDT", false, NameUse::kWrite, "img_20240601_120000.vdt"},
      {"a new Linux name keeps its case", {}, "holiday photo.VDT", false, NameUse::kWrite, "holiday photo.VDT"},
      {"a new DOS name in upper case", {}, "new.cfg", true, NameUse::kWrite, "NEW.CFG"},
      {"levels of directories", {{"longdirectory/Deep/x.txt", "a"}}, "LONGDIRE\\DEEP\\X.TXT", true, NameUse::kRead, "longdirectory/Deep/x.txt"},
      {"a directory written by case only", {{"Out/page.vdt", "a"}}, "OUT\\PAGE.VDT", true, NameUse::kWrite, "Out/page.vdt"},
      {"a new file in a missing directory", {}, "missing\\later.vdt", true, NameUse::kWrite, "missing/LATER.VDT"},
      {"\".\" and \"..\"", {{"Sub/pic.pcx", "a"}, {"image1.pcx", "b"}}, "./Sub/../image1.PCX", true, NameUse::kRead, "./Sub/../image1.pcx"},
      {"a first character outside ASCII", {{"\xc3\xa9" "bauche.pcx", "a"}}, "\x82" "BAUCHE.PCX", true, NameUse::kRead, "\xc3\xa9" "bauche.pcx"},
      {"a name outside code page 437", {{"\xe5\x86\x99\xe7\x9c\x9f.jpg", "a"}, {"ab.jpg", "b"}}, "\xe5\x86\x99\xe7\x9c\x9f.jpg", false, NameUse::kRead, "\xe5\x86\x99\xe7\x9c\x9f.jpg"},
      {"a hidden name", {{".hidden_settings", "a"}}, ".HIDDEN_SETTINGS", true, NameUse::kRead, ".hidden_settings"},
  };
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(&c - cases);
    fs::create_directory(folder);
    for (const Entry& e : c.entries) scratch_.Write(folder + "/" + e.name, e.content);
    const std::string given = folder + "/" + c.name;
    // A DOS name is given in code page 437 as the program holds it.
    const std::string path = c.dos_name ? ResolveDosName(given, c.use) : ResolveName(given, c.use);
    EXPECT_EQ(path, folder + "/" + c.file) << c.what;
    if (c.use == NameUse::kWrite && fs::exists(fs::path(path).parent_path())) {
      ReplacingFile file;
      ASSERT_TRUE(c.dos_name ? BeginReplacement(given, file) : BeginNamedReplacement(given, file)) << c.what;
      ASSERT_TRUE(WriteReplacement(file, "new", 3) && CommitReplacement(file)) << c.what;
      EXPECT_EQ(scratch_.Read(folder + "/" + c.file), "new") << c.what;
    }
    // Every other entry is as it was.
    for (const Entry& e : c.entries) {
      if (c.use == NameUse::kWrite && std::string(e.name) == c.file) continue;
      EXPECT_EQ(scratch_.Read(folder + "/" + e.name), e.content) << c.what << ": " << e.name;
    }
  }
}

TEST_F(DosFileTest, FailuresTellTheirReason) {
  scratch_.Write("image1.pcx", "x");
  fs::create_directory("Sub");
  DosFile file;
  FileError error = FileError::None;

  struct Case {
    const char* what;
    bool create;  // CreateFile, else OpenFile
    const char* dos_name;
    FileError reason;
  };
  const Case cases[] = {
      {"missing file", false, "MISSING.PCX", FileError::NotFound},
      {"missing file in a directory", false, "SUB\\MISSING.PCX", FileError::NotFound},
      {"missing directory", false, "NODIR\\IMAGE1.PCX", FileError::InvalidPath},
      {"a file used as a directory", false, "IMAGE1.PCX\\X.PCX", FileError::InvalidPath},
      {"empty name", false, "", FileError::InvalidPath},
      {"a directory opened", false, "SUB", FileError::AccessDenied},
      {"created in a missing directory", true, "NODIR\\X.CFG", FileError::InvalidPath},
      {"a directory created", true, "sub", FileError::AccessDenied},
  };
  for (const Case& c : cases) {
    error = FileError::None;
    const bool done = c.create ? CreateFile(c.dos_name, file, &error) : OpenFile(c.dos_name, file, &error);
    EXPECT_FALSE(done) << c.what;
    EXPECT_EQ(error, c.reason) << c.what;
    EXPECT_EQ(file.fd, -1) << c.what;
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Sub", "image1.pcx"}));

  // Refused by permission (only where permissions apply: not to root).
  if (::geteuid() != 0) {
    fs::permissions("Sub", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(CreateFile("SUB\\NEW.CFG", file, &error));
    EXPECT_EQ(error, FileError::AccessDenied);
    fs::permissions("Sub", fs::perms::owner_all);
  }
}

TEST_F(DosFileTest, DeleteAndRenameGoByDosNames) {
  scratch_.Write("image1.pcx", "picture");
  scratch_.Write("miralux.tmp", "temporary");
  scratch_.Write("second.tmp", "second");
  scratch_.Write("target.pcx", "old target");

  EXPECT_TRUE(DeleteFile("IMAGE1.PCX"));
  FileError error = FileError::None;
  EXPECT_FALSE(DeleteFile("IMAGE1.PCX", &error));
  EXPECT_EQ(error, FileError::NotFound);

  EXPECT_TRUE(RenameFile("MIRALUX.TMP", "miralux.pcx"));  // a new name: upper case
  EXPECT_TRUE(RenameFile("SECOND.TMP", "TARGET.PCX"));    // replaces, keeping the real name
  EXPECT_FALSE(RenameFile("ABSENT.TMP", "OTHER.PCX", &error));
  EXPECT_EQ(error, FileError::NotFound);
  EXPECT_FALSE(RenameFile("MIRALUX.PCX", "NODIR\\X.PCX", &error));
  EXPECT_EQ(error, FileError::InvalidPath);

  EXPECT_EQ(Entries(), (std::vector<std::string>{"MIRALUX.PCX", "target.pcx"}));
  EXPECT_EQ(scratch_.Read("MIRALUX.PCX"), "temporary");
  EXPECT_EQ(scratch_.Read("target.pcx"), "second");
}

TEST_F(DosFileTest, SameFileWhateverNameOrLinkReachesIt) {
  Write("PICTURE.PCX", "p");
  Write("OTHER.PCX", "p");
  fs::create_hard_link("PICTURE.PCX", "HARD.PCX");
  fs::create_symlink("PICTURE.PCX", "SOFT.PCX");
  fs::create_directory("SUB");
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"PICTURE.PCX", "picture.pcx", true},    // found case-insensitively
      {"PICTURE.PCX", "./SUB/../PICTURE.PCX", true},
      {"PICTURE.PCX", "HARD.PCX", true},
      {"PICTURE.PCX", "SOFT.PCX", true},
      {"PICTURE.PCX", "OTHER.PCX", false},     // equal contents, another file
      {"PICTURE.PCX", "MISSING.PCX", false},
      {"MISSING.PCX", "MISSING.PCX", false},   // only existing entries are one file
  };
  for (const Case& c : cases) EXPECT_EQ(IsSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
}

TEST_F(DosFileTest, SizeSeekAndReadFollowTheFile) {
  scratch_.Write("data.bin", "0123456789");
  DosFile file;
  ASSERT_TRUE(OpenFile("DATA.BIN", file));
  EXPECT_EQ(FileSize(file), 10);
  ASSERT_TRUE(SeekFile(file, 7));
  char buffer[8] = {};
  EXPECT_EQ(ReadFile(file, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(ReadFile(file, buffer, sizeof buffer), 0);
  CloseFile(file);
  EXPECT_EQ(file.fd, -1);
}

std::vector<std::string> TextLines(const std::string& path) {
  DosFile file;
  std::vector<std::string> lines;
  if (!OpenFile(path, file)) return {"<not opened>"};
  std::string line;
  while (ReadTextLine(file, line)) lines.push_back(line);
  CloseFile(file);
  return lines;
}

TEST_F(DosFileTest, TextLinesEndAtLfCrLfOrCrAndAtCtrlZ) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\rB", {"A", "B"}},               // the last line needs no line end
      {"A\n\rB", {"A", "", "B"}},         // LF then a lone CR: an empty line between
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"\r\n", {""}},
      {"", {}},
      {"A\x1A" "B\r\n", {"A"}},           // Ctrl-Z ends the file, even inside a line
      {"A\r\n\x1A\r\n", {"A"}},
      {"\x1A", {}},
      {"/D+ \xE9t\xE9\r\n", {"/D+ \xE9t\xE9"}},  // bytes pass as they are
      {std::string(300, 'x') + "\r\nC", {std::string(255, 'x'), "C"}},
      {std::string(255, 'y') + "\rC", {std::string(255, 'y'), "C"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(++number) + ".TXT";
    scratch_.Write(name, c.bytes);
    EXPECT_EQ(TextLines(name), c.lines) << "case " << number;
  }
}

TEST_F(DosFileTest, CrLfAcrossTheReadAheadIsOneLineEnd) {
  // Lines of every length from 1 to 40, each ending with CR LF, over several
  // read-ahead pieces: wherever a piece ends, between the CR and the LF
  // included, each CR LF ends exactly one line.
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string line(length, 'a' + static_cast<char>(length % 26));
    std::string bytes;
    std::size_t count = 0;
    while (bytes.size() < 3 * 4096) {
      bytes += line + "\r\n";
      ++count;
    }
    scratch_.Write("LONG.TXT", bytes);
    const std::vector<std::string> lines = TextLines("LONG.TXT");
    ASSERT_EQ(lines.size(), count) << "length " << length;
    for (const std::string& read : lines) ASSERT_EQ(read, line) << "length " << length;
  }
}

TEST_F(DosFileTest, SearchPathTriesTheCurrentDirectoryThenPath) {
  scratch_.Write("bin1/other.cfg", "1");
  scratch_.Write("bin2/miralux.cfg", "2");
  scratch_.Write("bin3/MIRALUX.CFG", "3");
  fs::create_directory("bin1/MIRALUX.CFG");  // a directory is not a file
  const std::string bin1 = scratch_.File("bin1");
  const std::string bin2 = scratch_.File("bin2");
  const std::string bin3 = scratch_.File("bin3");
  {
    testing::ScopedEnvironment path("PATH", "::" + bin1 + ":" + bin2 + "/:" + bin3);
    EXPECT_EQ(SearchPath("MIRALUX.CFG"), bin2 + "/MIRALUX.CFG");
    EXPECT_EQ(ReadAll(SearchPath("MIRALUX.CFG")), "2");
    EXPECT_EQ(SearchPath("NONE.CFG"), "");
    scratch_.Write("Miralux.Cfg", "here");
    EXPECT_EQ(SearchPath("MIRALUX.CFG"), "MIRALUX.CFG");
  }
  {
    // A directory named again, or reached again through a link, is searched
    // once; the directories after it still are.
    fs::remove("Miralux.Cfg");
    fs::create_directory_symlink(bin1, "link1");
    fs::create_directory_symlink(bin3, "link3");
    const std::string link1 = scratch_.File("link1");
    const std::string link3 = scratch_.File("link3");
    testing::ScopedEnvironment path("PATH", bin1 + ":" + link1 + ":" + bin1 + "/:" + link3 + ":" + bin3);
    EXPECT_EQ(SearchPath("MIRALUX.CFG"), link3 + "/MIRALUX.CFG");
    EXPECT_EQ(ReadAll(SearchPath("MIRALUX.CFG")), "3");
    EXPECT_EQ(SearchPath("OTHER.CFG"), bin1 + "/OTHER.CFG");
  }
  {
    testing::ScopedEnvironment path("PATH", "");
    EXPECT_EQ(SearchPath("MIRALUX.CFG"), "");
  }
}

}  // namespace
}  // namespace miralux::platform
