#include "app/option_files.h"

#include <sys/stat.h>

#include "app/file_name.h"
#include "app/option_table.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_info.h"
#include "platform/replacing_file.h"

namespace miralux {
namespace {

// Options that the program's own option file sets for every picture.
constexpr uint16_t kProgramWideOptions[] = {kOptC, kOptSV, kOptEX, kOptT, kOptCGT, kOptSIL, kOptENV};

constexpr const char* kLineEnd = "\r\n";

// The program's own folder in the configuration directories.
constexpr const char* kConfigurationSubdirectory = "miralux/";

// Console texts (code page 437: 0x82 is "é").
constexpr const char* kCannotSave = "Impossible de sauver les options!";
constexpr const char* kSaving = "Sauvegarde des options ... ";
constexpr const char* kSavedCount = " option(s) dans '";
constexpr const char* kListing = "Liste des options ... ";
constexpr const char* kListedCount = " option(s)";
constexpr const char* kNotSavedMark = "    <== Option ignor\x82" "e par /CFG";
constexpr const char* kPictureMark = "    <== Nom du fichier PCX courant";

// The places whose program file may name a program to run.
constexpr OptionFileLocation kTrustedPlaces[] = {
    OptionFileLocation::NameDirectory,
    OptionFileLocation::ProgramDirectory,
    OptionFileLocation::SearchPath,
    OptionFileLocation::UserConfiguration,
    OptionFileLocation::SystemConfiguration,
};

bool IsProgramWide(uint16_t option_number) {
  for (const uint16_t number : kProgramWideOptions) {
    if (number == option_number) return true;
  }
  return false;
}

std::string JoinName(std::string_view directory, std::string_view file_name) {
  std::string joined(directory);
  if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
  joined += file_name;
  return joined;
}

// An option file is a text file: a device or a FIFO under its name is no
// option file (it could answer forever, or never).
bool TryOpen(const std::string& name, platform::DosFile& file) {
  return !name.empty() && platform::IsRegularFile(name) && platform::OpenFile(name, file);
}

bool WriteLine(platform::ReplacingFile& file, std::string_view text) {
  return platform::WriteReplacement(file, text.data(), text.size()) &&
         platform::WriteReplacement(file, kLineEnd, 2);
}

}  // namespace

void RecordItem(RecordedItems& items, std::string_view item_text, uint16_t option_number,
                bool from_program_file) {
  bool met = false;
  std::vector<RecordedItem>& entries = items.entries;
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->option_number != option_number) {
      ++it;
      continue;
    }
    met = true;
    if (option_number == kOptCGT) {
      ++it;
    } else {
      it = entries.erase(it);
    }
  }
  RecordedItem item;
  item.option_number = option_number;
  item.save = !(from_program_file && IsProgramWide(option_number) && !met);
  item.text = std::string(item_text.substr(0, kMaxTextLength));
  entries.push_back(std::move(item));
}

std::string UserConfigurationDirectory() {
  const std::string xdg = platform::GetEnvironment("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return JoinName(xdg, kConfigurationSubdirectory);
  // Only an absolute home is the user's: a relative one names whatever
  // directory the program happens to run in.
  const std::string home = platform::GetEnvironment("HOME");
  if (home.empty() || home.front() != '/') return {};
  return JoinName(JoinName(home, ".config"), kConfigurationSubdirectory);
}

bool MayNameProgram(OptionFileLocation location, bool program_file) {
  if (!program_file) return false;
  for (const OptionFileLocation trusted : kTrustedPlaces) {
    if (location == trusted) return true;
  }
  return false;
}

std::string OpenOptionFile(std::string_view name, bool search_path, platform::DosFile& file,
                           OptionFileLocation* location) {
  file = platform::DosFile{};
  const FileNameParts parts = SplitFileName(name);
  const std::string file_name = parts.name + kOptionFileExtension;
  const auto found_in = [&](OptionFileLocation where, const std::string& opened) {
    if (location != nullptr) *location = where;
    return opened;
  };
  if (location != nullptr) *location = OptionFileLocation::None;

  if (TryOpen(file_name, file)) {
    // The program's own file in the current directory is beside the program
    // when the program itself lives there.
    const std::string program_directory = platform::ProgramDirectory();
    const bool beside_program =
        search_path && !program_directory.empty() && platform::IsSameFile(".", program_directory);
    return found_in(beside_program ? OptionFileLocation::ProgramDirectory : OptionFileLocation::CurrentDirectory,
                    file_name);
  }
  if (!parts.directory.empty()) {
    const std::string in_directory = parts.directory + file_name;
    if (TryOpen(in_directory, file)) return found_in(OptionFileLocation::NameDirectory, in_directory);
  }
  if (search_path) {
    // Next to the program: on Linux the name it was started under often has
    // no directory, so the executable's own directory stands for it.
    const std::string program_directory = platform::ProgramDirectory();
    if (!program_directory.empty()) {
      const std::string beside_program = JoinName(program_directory, file_name);
      if (TryOpen(beside_program, file)) return found_in(OptionFileLocation::ProgramDirectory, beside_program);
    }
    const std::string found = platform::SearchPath(file_name);
    if (TryOpen(found, file)) {
      return found_in(found.front() == '/' ? OptionFileLocation::SearchPath : OptionFileLocation::CurrentDirectory,
                      found);
    }
    // The homes of an installed program's settings: the user's, then the system's.
    const std::string user_directory = UserConfigurationDirectory();
    if (!user_directory.empty()) {
      const std::string in_user = user_directory + file_name;
      if (TryOpen(in_user, file)) return found_in(OptionFileLocation::UserConfiguration, in_user);
    }
    const std::string in_system = kSystemConfigurationDirectory + file_name;
    if (TryOpen(in_system, file)) return found_in(OptionFileLocation::SystemConfiguration, in_system);
  }
  return {};
}

namespace {

// The picture's option file beside the output, as a Linux name (in the
// current directory, or in `directory`) and as the console shows it: the
// output's name with ".CFG", the long name kept whole.
struct PictureOptionFile {
  std::string linux_name;
  std::string shown_name;
};

PictureOptionFile PictureOptionFileIn(const Settings& settings, bool in_output_directory) {
  const std::string stem = OutputStem(settings);
  const std::size_t slash = stem.find_last_of('/');
  const std::string stem_name = stem.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string stem_directory = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
  const FileNameParts parts = SplitFileName(settings.OutputBase);
  const bool long_name = platform::Cp437ToUtf8(parts.name) != stem_name;
  PictureOptionFile file;
  file.linux_name = (in_output_directory ? stem_directory : "") + stem_name + kOptionFileExtension;
  file.shown_name = long_name ? platform::Utf8ToCp437Keeping(file.linux_name)
                              : (in_output_directory ? parts.directory : "") + parts.name + kOptionFileExtension;
  return file;
}

bool TryOpenNamed(const std::string& linux_name, platform::DosFile& file) {
  const std::string path = platform::ResolveName(linux_name, platform::NameUse::kRead);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && platform::OpenPathFile(path, file);
}

// A name as an item of an option file: quoted when it holds a space, so
// that it is read back as one name.
std::string NameItem(const std::string& name) {
  if (name.find(' ') == std::string::npos) return name;
  std::string item = "'";
  for (const char c : name) {
    item += c;
    if (c == '\'') item += c;  // a doubled quote stands for one
  }
  return item + "'";
}

}  // namespace

std::string OpenPictureOptionFile(const Settings& settings, platform::DosFile& file, OptionFileLocation* location) {
  file = platform::DosFile{};
  if (location != nullptr) *location = OptionFileLocation::None;
  const PictureOptionFile here = PictureOptionFileIn(settings, false);
  if (TryOpenNamed(here.linux_name, file)) {
    if (location != nullptr) *location = OptionFileLocation::CurrentDirectory;
    return here.shown_name;
  }
  const PictureOptionFile beside = PictureOptionFileIn(settings, true);
  if (beside.linux_name != here.linux_name && TryOpenNamed(beside.linux_name, file)) {
    if (location != nullptr) *location = OptionFileLocation::NameDirectory;
    return beside.shown_name;
  }
  return {};
}

bool SaveOptions(const RecordedItems& items, const Settings& settings) {
  const PictureOptionFile target = PictureOptionFileIn(settings, false);
  const std::string& file_name = target.shown_name;
  // The new file takes the old one's place only once it is complete.
  platform::ReplacingFile file;
  if (!platform::BeginNamedReplacement(target.linux_name, file)) {
    platform::ConsoleWriteLine(kCannotSave);
    return false;
  }
  platform::ConsoleWrite(kSaving);
  std::size_t count = 0;
  for (const RecordedItem& item : items.entries) {
    if (!item.save) continue;
    WriteLine(file, item.text);
    ++count;
  }
  WriteLine(file, NameItem(settings.PcxName));
  if (!platform::CommitReplacement(file)) {
    // The old file is as it was: the saving line gives way to the message.
    platform::ClearConsoleLine();
    platform::ConsoleWriteLine(kCannotSave);
    return false;
  }
  platform::ConsoleWriteLine(std::to_string(count) + kSavedCount + file_name + "'");
  return true;
}

void ListOptions(const RecordedItems& items, const Settings& settings) {
  platform::ConsoleWriteLine(kListing + std::to_string(items.entries.size()) + kListedCount);
  for (const RecordedItem& item : items.entries) {
    platform::ConsoleWriteLine(item.save ? item.text : item.text + kNotSavedMark);
  }
  platform::ConsoleWriteLine(settings.PcxName + kPictureMark);
}

}  // namespace miralux
