#include "app/option_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/program_info.h"
#include "support/in_scratch_directory.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"

namespace miralux {
namespace {

namespace fs = std::filesystem;

// Option numbers: positions in the option table.
constexpr uint16_t kL = 7, kM = 6, kC = 8, kSV = 9, kEX = 10, kT = 12, kD = 13, kCGT = 39,
                   kSIL = 48, kENV = 52, kJQ = 63;

struct Entry {
  uint16_t number;
  bool save;
  std::string text;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> EntriesOf(const RecordedItems& items) {
  std::vector<Entry> entries;
  for (const RecordedItem& item : items.entries) entries.push_back({item.option_number, item.save, item.text});
  return entries;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.number << ", " << e.save << ", " << e.text << "}"; }

TEST(RecordItem, ProgramWideOptionsFromTheProgramsFileAreNotSaved) {
  struct Case {
    uint16_t number;
    bool from_program_file;
    bool save;
  };
  const Case cases[] = {
      {kC, true, false},   {kSV, true, false}, {kEX, true, false},  {kT, true, false},
      {kCGT, true, false}, {kSIL, true, false}, {kENV, true, false},
      {kC, false, true},  // the same item from a picture's file or the command line is saved
      {kD, true, true},   {kL, true, true},    {kJQ, true, true},   // options of the picture
  };
  for (const Case& c : cases) {
    RecordedItems items;
    RecordItem(items, "/X", c.number, c.from_program_file);
    ASSERT_EQ(items.entries.size(), 1u);
    EXPECT_EQ(items.entries[0].save, c.save) << "option " << c.number << " from program file "
                                             << c.from_program_file;
  }
}

TEST(RecordItem, TheLatestOccurrenceOfAnOptionRemainsAtItsPlace) {
  RecordedItems items;
  RecordItem(items, "/C=2", kC, true);        // program's file: not saved
  RecordItem(items, "/D+", kD, false);        // picture's file
  RecordItem(items, "/L=,,70", kL, false);
  RecordItem(items, "/D-", kD, false);        // command line overrides /D+
  EXPECT_EQ(EntriesOf(items), (std::vector<Entry>{{kC, false, "/C=2"}, {kL, true, "/L=,,70"}, {kD, true, "/D-"}}));

  // A program-wide option given again is saved, even again from the program's
  // file, since an entry of it was met.
  RecordItem(items, "/C=1", kC, true);
  EXPECT_EQ(EntriesOf(items), (std::vector<Entry>{{kL, true, "/L=,,70"}, {kD, true, "/D-"}, {kC, true, "/C=1"}}));
}

TEST(RecordItem, EveryTextDefinitionIsKept) {
  RecordedItems items;
  RecordItem(items, "/CGT=2,'A'", kCGT, false);
  RecordItem(items, "/D+", kD, false);
  RecordItem(items, "/CGT=3,'B'", kCGT, false);
  RecordItem(items, "/D-", kD, false);
  EXPECT_EQ(EntriesOf(items), (std::vector<Entry>{{kCGT, true, "/CGT=2,'A'"}, {kCGT, true, "/CGT=3,'B'"}, {kD, true, "/D-"}}));
}

TEST(RecordItem, TextIsCutTo255Characters) {
  RecordedItems items;
  const std::string item = "/M0='" + std::string(300, 'x') + "'";
  RecordItem(items, item, 50, false);
  EXPECT_EQ(items.entries.at(0).text, item.substr(0, 255));
}

// Runs a test inside a fresh scratch directory and comes back afterwards.
class OptionFilesTest : public testing::InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    SetStartValues(settings_);
  }


  Settings settings_;
};

TEST_F(OptionFilesTest, SaveWritesTheSavedItemsAndThePictureName) {
  // IMAGE1.PCX /L=,,70 /D+ /M=,,18,12 /CFG
  settings_.PcxName = "IMAGE1.PCX";
  settings_.OutputBase = "IMAGE1";
  RecordedItems items;
  RecordItem(items, "/L=,,70", kL, false);
  RecordItem(items, "/D+", kD, false);
  RecordItem(items, "/M=,,18,12", kM, false);

  platform::ConsoleCapture console;
  EXPECT_TRUE(SaveOptions(items, settings_));
  EXPECT_EQ(console.Text(), "Sauvegarde des options ... 3 option(s) dans 'IMAGE1.CFG'\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMAGE1.CFG"}));
  EXPECT_EQ(scratch_.Read("IMAGE1.CFG"), "/L=,,70\r\n/D+\r\n/M=,,18,12\r\nIMAGE1.PCX\r\n");
}

TEST_F(OptionFilesTest, SaveGoesToTheCurrentDirectoryAndLeavesOutUnsavedItems) {
  // IMAGE1 out\RES /CFG with /C=2 in the program's file, and an older res.cfg here.
  fs::create_directory("out");
  scratch_.Write("res.cfg", "/T+\r\nOLD.PCX\r\n");
  settings_.PcxName = "IMAGE1.PCX";
  settings_.OutputBase = "OUT\\RES";
  RecordedItems items;
  RecordItem(items, "/C=2", kC, true);
  RecordItem(items, "/CGT=2,'A B'", kCGT, false);
  RecordItem(items, "/D+", kD, false);

  platform::ConsoleCapture console;
  EXPECT_TRUE(SaveOptions(items, settings_));
  EXPECT_EQ(console.Text(), "Sauvegarde des options ... 2 option(s) dans 'RES.CFG'\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out", "res.cfg"}));  // replaced under its own name
  EXPECT_TRUE(Entries("out").empty());
  EXPECT_EQ(scratch_.Read("res.cfg"), "/CGT=2,'A B'\r\n/D+\r\nIMAGE1.PCX\r\n");
}

TEST_F(OptionFilesTest, SaveThatCannotCreateTheFileSaysSo) {
  fs::create_directory("IMAGE1.CFG");  // a directory stands where the file would go
  settings_.PcxName = "IMAGE1.PCX";
  settings_.OutputBase = "IMAGE1";
  RecordedItems items;
  RecordItem(items, "/D+", kD, false);

  platform::ConsoleCapture console;
  EXPECT_FALSE(SaveOptions(items, settings_));
  EXPECT_EQ(console.Text(), "Impossible de sauver les options!\n");
  EXPECT_TRUE(fs::is_empty("IMAGE1.CFG"));
}

TEST_F(OptionFilesTest, SaveOnAFullDiskSaysSoAndKeepsTheOlderFile) {
  scratch_.Write("IMAGE1.CFG", "/OR-\r\nIMAGE1.PCX\r\n");
  settings_.PcxName = "IMAGE1.PCX";
  settings_.OutputBase = "IMAGE1";
  RecordedItems items;
  RecordItem(items, "/L=,,70", kL, false);
  RecordItem(items, "/D+", kD, false);

  platform::ConsoleCapture console;
  platform::SimulateDiskSpace(12);  // "/L=,,70" and its line end, then a part of "/D+"
  const bool saved = SaveOptions(items, settings_);
  platform::SimulateDiskSpace(-1);
  EXPECT_FALSE(saved);
  // The saving line gives way to the message: no count is announced.
  EXPECT_EQ(console.Text(), "Sauvegarde des options ... \r" + std::string(79, ' ') +
                                "\rImpossible de sauver les options!\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMAGE1.CFG"}));
  EXPECT_EQ(scratch_.Read("IMAGE1.CFG"), "/OR-\r\nIMAGE1.PCX\r\n");
}

TEST_F(OptionFilesTest, ListShowsEveryItemMarksUnsavedOnesAndEndsWithThePicture) {
  settings_.PcxName = "IMAGE1.PCX";
  settings_.OutputBase = "IMAGE1";
  RecordedItems items;
  RecordItem(items, "/C=2", kC, true);
  RecordItem(items, "/d+", kD, false);
  RecordItem(items, "/M=,,18,12", kM, false);

  platform::ConsoleCapture console;
  ListOptions(items, settings_);
  EXPECT_EQ(console.Text(),
            "Liste des options ... 3 option(s)\n"
            "/C=2    <== Option ignorée par /CFG\n"
            "/d+\n"
            "/M=,,18,12\n"
            "IMAGE1.PCX    <== Nom du fichier PCX courant\n");
  EXPECT_TRUE(Entries().empty());  // nothing written
}

TEST_F(OptionFilesTest, ListOfNoItems) {
  settings_.PcxName = "IMAGE1.PCX";
  platform::ConsoleCapture console;
  ListOptions(RecordedItems{}, settings_);
  EXPECT_EQ(console.Text(),
            "Liste des options ... 0 option(s)\n"
            "IMAGE1.PCX    <== Nom du fichier PCX courant\n");
}

// The first line of the option file opened, or why none was.
std::string FirstLineOf(platform::DosFile& file) {
  if (file.fd < 0) return "<closed>";
  std::string line;
  if (!platform::ReadTextLine(file, line)) line = "<empty>";
  platform::CloseFile(file);
  return line;
}

TEST_F(OptionFilesTest, PictureOptionFileIsFoundHereElseInTheOutputDirectory) {
  scratch_.Write("out/res.cfg", "/D+ in out\r\n");
  scratch_.Write("out/image1.cfg", "/D+ in out\r\n");
  scratch_.Write("Image1.Cfg", "/D- here\r\n");
  platform::DosFile file;

  struct Case {
    const char* name;
    const char* opened_as;
    const char* first_line;
  };
  const Case cases[] = {
      {"IMAGE1", "IMAGE1.CFG", "/D- here"},        // the current directory first
      {"OUT\\IMAGE1", "IMAGE1.CFG", "/D- here"},
      {"IMAGE1.PCX", "IMAGE1.CFG", "/D- here"},    // an extension given is dropped
      {"OUT\\RES", "OUT\\RES.CFG", "/D+ in out"},  // else the name's own directory
      {"out/RES.TXT", "out/RES.CFG", "/D+ in out"},
      {"RES", "", "<closed>"},                     // not searched elsewhere
      {"NODIR\\RES", "", "<closed>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenOptionFile(c.name, false, file), c.opened_as) << c.name;
    EXPECT_EQ(FirstLineOf(file), c.first_line) << c.name;
  }
}

// A file next to the running program (this test program), removed afterwards.
class FileBesideProgram {
 public:
  FileBesideProgram(const std::string& name, const std::string& bytes)
      : path_(platform::ProgramDirectory() + "/" + name) {
    FILE* out = std::fopen(path_.c_str(), "wb");
    if (out != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  }
  ~FileBesideProgram() { std::remove(path_.c_str()); }

 private:
  std::string path_;
};

// A name of the program no other test uses, at most 8 characters.
std::string UniqueProgramName() { return "MX" + std::to_string(::getpid() % 1000000); }

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST_F(OptionFilesTest, ProgramOptionFileIsFoundHereThenBesideTheProgramThenAlongPath) {
  const std::string base = UniqueProgramName();
  const std::string lower = LowerCase(base);
  const std::string file_name = base + ".CFG";

  scratch_.Write("bin1/" + lower + ".cfg", "/C=1 along PATH 1\r\n");
  scratch_.Write("bin2/" + lower + ".cfg", "/C=2 along PATH 2\r\n");
  const testing::ScopedEnvironment path(
      "PATH", scratch_.File("nothing") + ":" + scratch_.File("bin1") + ":" + scratch_.File("bin2"));
  platform::DosFile file;

  // Along PATH: the first directory that holds it.
  OptionFileLocation place = OptionFileLocation::None;
  EXPECT_EQ(OpenOptionFile(base, true, file, &place), scratch_.File("bin1") + "/" + file_name);
  EXPECT_EQ(FirstLineOf(file), "/C=1 along PATH 1");
  EXPECT_EQ(place, OptionFileLocation::SearchPath);
  // Without the search, PATH is not looked at.
  EXPECT_EQ(OpenOptionFile(base, false, file), "");
  EXPECT_EQ(FirstLineOf(file), "<closed>");

  {
    // Next to the program comes before PATH.
    const FileBesideProgram beside(lower + ".cfg", "/SV=OUT beside the program\r\n");
    EXPECT_EQ(OpenOptionFile(base, true, file, &place), platform::ProgramDirectory() + "/" + file_name);
    EXPECT_EQ(place, OptionFileLocation::ProgramDirectory);
    EXPECT_EQ(FirstLineOf(file), "/SV=OUT beside the program");
    EXPECT_EQ(OpenOptionFile(base, false, file), "");
    EXPECT_EQ(FirstLineOf(file), "<closed>");

    // The current directory comes first of all.
    scratch_.Write(file_name, "/T+ here\r\n");
    EXPECT_EQ(OpenOptionFile(base, true, file, &place), file_name);
    EXPECT_EQ(FirstLineOf(file), "/T+ here");
    EXPECT_EQ(place, OptionFileLocation::CurrentDirectory);
  }
  fs::remove(file_name);
  fs::remove_all("bin1");
  fs::remove_all("bin2");
  EXPECT_EQ(OpenOptionFile(base, true, file, &place), "");
  EXPECT_EQ(FirstLineOf(file), "<closed>");
  EXPECT_EQ(place, OptionFileLocation::None);
}

TEST(MayNameProgram, OnlyTheProgramsOwnFileWhereTheProgramIs) {
  struct Case {
    OptionFileLocation place;
    bool program_file;
    bool may;
  };
  const Case cases[] = {
      {OptionFileLocation::NameDirectory, true, true},  // the directory it was started from
      {OptionFileLocation::ProgramDirectory, true, true},
      {OptionFileLocation::SearchPath, true, true},
      {OptionFileLocation::UserConfiguration, true, true},
      {OptionFileLocation::SystemConfiguration, true, true},
      {OptionFileLocation::CurrentDirectory, true, false},  // a folder the user is in
      {OptionFileLocation::NameDirectory, false, false},    // the picture's, in the output directory
      {OptionFileLocation::CurrentDirectory, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayNameProgram(c.place, c.program_file), c.may) << int(c.place) << " " << c.program_file;
  }
}

TEST_F(OptionFilesTest, ProgramOptionFileAfterPathInTheUsersConfigurationDirectory) {
  const std::string base = UniqueProgramName();
  const std::string lower = LowerCase(base);
  const std::string file_name = base + ".CFG";
  scratch_.Write("conf/miralux/" + lower + ".cfg", "/C=1 in XDG_CONFIG_HOME\r\n");
  scratch_.Write("home/.config/miralux/" + file_name, "/C=2 in ~/.config\r\n");
  scratch_.Write("out/" + file_name, "/D+ in out\r\n");
  const testing::ScopedEnvironment path("PATH", scratch_.File("bin"));
  const testing::ScopedEnvironment home("HOME", scratch_.File("home"));
  platform::DosFile file;
  OptionFileLocation location = OptionFileLocation::None;

  {
    const testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", scratch_.File("conf"));
    EXPECT_EQ(UserConfigurationDirectory(), scratch_.File("conf/miralux/"));
    EXPECT_EQ(OpenOptionFile(base, true, file, &location), scratch_.File("conf/miralux/") + file_name);
    EXPECT_EQ(FirstLineOf(file), "/C=1 in XDG_CONFIG_HOME");
    EXPECT_EQ(location, OptionFileLocation::UserConfiguration);
    // Only the program's own file is looked for there.
    EXPECT_EQ(OpenOptionFile(base, false, file, &location), "");
    EXPECT_EQ(location, OptionFileLocation::None);

    // Along PATH comes first.
    scratch_.Write("bin/" + file_name, "/C=3 along PATH\r\n");
    EXPECT_EQ(OpenOptionFile(base, true, file, &location), scratch_.File("bin") + "/" + file_name);
    EXPECT_EQ(FirstLineOf(file), "/C=3 along PATH");
    EXPECT_EQ(location, OptionFileLocation::SearchPath);
    fs::remove_all("bin");
  }
  {
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    const testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", "conf");
    EXPECT_EQ(OpenOptionFile(base, true, file, &location), scratch_.File("home/.config/miralux/") + file_name);
    EXPECT_EQ(FirstLineOf(file), "/C=2 in ~/.config");
    EXPECT_EQ(location, OptionFileLocation::UserConfiguration);
  }
  // The places of the picture's file are told apart too.
  EXPECT_EQ(OpenOptionFile("out/" + base, false, file, &location), "out/" + file_name);
  EXPECT_EQ(location, OptionFileLocation::NameDirectory);
  platform::CloseFile(file);
  scratch_.Write(file_name, "/T+ here\r\n");
  EXPECT_EQ(OpenOptionFile(base, true, file, &location), file_name);
  EXPECT_EQ(location, OptionFileLocation::CurrentDirectory);
  platform::CloseFile(file);
  fs::remove(file_name);
}

}  // namespace
}  // namespace miralux
