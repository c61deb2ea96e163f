// Option files: where the program's own and the picture's option files are
// found, the list of option items recorded for /CFG and /LST, and the saving
// (/CFG) and listing (/LST) of that list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "platform/dos_file.h"

namespace miralux {

inline constexpr const char* kOptionFileExtension = ".CFG";

// One option item as it was read, kept for /CFG and /LST.
struct RecordedItem {
  uint16_t option_number = 0;  // 1 to 69: its position in the option table
  bool save = true;            // false: /CFG does not write it
  std::string text;            // the item exactly as written, at most 255 characters
};

// The recorded items: for every option its latest occurrence, in the order of
// those occurrences, plus every CGT occurrence. Empty when neither /CFG nor
// /LST was given.
struct RecordedItems {
  std::vector<RecordedItem> entries;
};

// Records one option item whose kind was accepted: removes the earlier
// entries of the same option (CGT entries are all kept) and appends it. An
// item of the program's own option file for an option that belongs to every
// picture (C, SV, EX, T, CGT, SIL, ENV) is not saved by /CFG, unless an
// entry of that option was already recorded.
void RecordItem(RecordedItems& items, std::string_view item_text, uint16_t option_number,
                bool from_program_file);

// Where an option file was found, in the order the places are tried.
enum class OptionFileLocation : uint8_t {
  None = 0,                 // not found
  CurrentDirectory = 1,     // the current directory (or a PATH entry relative to it)
  NameDirectory = 2,        // the name's own directory: the output directory for the
                            // picture's file, where the program was started from for its own
  ProgramDirectory = 3,     // the directory of the program's executable
  SearchPath = 4,           // a directory of PATH, named from the root
  UserConfiguration = 5,    // $XDG_CONFIG_HOME/miralux/, by default ~/.config/miralux/
  SystemConfiguration = 6,  // /etc/miralux/
};

// True when the items of an option file may name a program to run (options
// whose names_program is set): only the program's own option file, found
// where the user keeps the program (beside it, along PATH) or its settings
// (the user's and the system's configuration directories). A picture's
// option file, or a file that came with the current directory, may not.
bool MayNameProgram(OptionFileLocation location, bool program_file);

// Opens the option file of a name for reading: the name part of `name` with
// ".CFG" (any extension dropped), tried in the current directory, then in the
// name's own directory and, with `search_path`, next to the program, along
// PATH, in the user's configuration directory and in the system's. Returns
// the name it was opened under, empty (and `file` closed) when none was
// found; `location` (when given) tells where it was found.
std::string OpenOptionFile(std::string_view name, bool search_path, platform::DosFile& file,
                           OptionFileLocation* location = nullptr);

// The picture's option file, named after the run's output (its name with
// ".CFG", a long name kept whole), in the current directory, else in the
// output's directory. Returns the name it was opened under as the console
// shows it, empty (and `file` closed) when none was found.
std::string OpenPictureOptionFile(const Settings& settings, platform::DosFile& file,
                                  OptionFileLocation* location = nullptr);

// The user's configuration directory of the program, ending with "/":
// $XDG_CONFIG_HOME/miralux/ when that variable holds an absolute path, else
// $HOME/.config/miralux/; empty when neither is known.
std::string UserConfigurationDirectory();

// The system's configuration directory of the program.
inline constexpr const char* kSystemConfigurationDirectory = "/etc/miralux/";

// /CFG: writes the items to save and then the picture's name, one per line
// ending with CR LF, into the current directory's option file named after
// the name part of `OutputBase`, and reports on the console. The new file
// replaces an older one only once it is complete. False (with its message
// written, and an older file left as it was) when it cannot be created or
// written.
bool SaveOptions(const RecordedItems& items, const Settings& settings);

// /LST: writes every recorded item, marking those /CFG leaves out, then the
// picture's name, on the console.
void ListOptions(const RecordedItems& items, const Settings& settings);

}  // namespace miralux
