// Parsing of the command line and the option lines: items applied in order to
// the settings, the first error reported in one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/option_files.h"
#include "app/option_table.h"
#include "settings/settings.h"

namespace miralux {

// What parsing leaves for the main flow, and its working state.
struct ParseState {
  Action action = Action::Convert;
  bool help = false;             // "/?", "--help" or "-h" was given
  bool version = false;          // "--version" was given
  RecordedItems recorded;        // kept for /CFG and /LST
  // Argument numbers (1 upwards, 0 when absent).
  int picture_argument = 0;
  int output_argument = 0;       // the last output name
  int cfg_argument = 0;
  int lst_argument = 0;
  int cz_argument = 0;
  std::string option_file_name;  // the option file being read; empty on the command line
  bool may_name_program = true;  // its items may name a program to run (see MayNameProgram)
  std::string current_item;      // the item being applied, as written
  bool options_ended = false;    // "--" was met in the source being read: names only
  bool error = false;            // once set, nothing more is read
};

// Reads the option files and the arguments into the settings. `start_name`
// is the name the program was started under, as the system gave it. Returns
// true when parsing ended without error and without "/?" (or "--help", "-h")
// or "--version", which are looked for before anything else is read.
// `arguments` are in code page 437; `linux_arguments`, when given, are the
// same arguments as the system gave them (UTF-8), which name the files.
// Another argument that begins with "--" is an unknown option, unless it
// comes after "--".
bool ParseCommandLine(const std::vector<std::string>& arguments, const std::string& start_name,
                      Settings& settings, ParseState& state,
                      const std::vector<std::string>& linux_arguments = {});

// True when an item is an option: it begins with "/", and the text between
// that "/" and its first "=", ":", "+" or "-" (or its end) holds no other
// "/". So /D+, /M=0,1,20,12 and /SV=/tmp/out are options, while
// /home/me/CAT.PCX is a name, as a Linux path.
bool IsOptionItem(std::string_view item);

// An option item as the program reads it: "/KEY+" or "/KEY-" a switch,
// "/KEY=VALUE" or "/KEY:VALUE" a value, "/KEY" a flag; the key cut to its
// first three characters, as written (not yet in upper case).
struct OptionItem {
  std::string key;
  OptionKind kind = OptionKind::Value;
  bool on = true;     // a switch's sign
  std::string value;  // a value's text
};
OptionItem SplitOptionItem(std::string_view item);

// The item that ends the options of its source: every later item is a name.
inline constexpr std::string_view kEndOfOptions = "--";

// Applies all items of one argument or option-file line.
void ProcessItemLine(std::string_view line, bool from_program_file, bool names_allowed,
                     Settings& settings, ParseState& state);

// Applies one option item; `key` is at most 3 characters.
void ApplyOption(std::string_view key, OptionKind kind, bool on, std::string_view value,
                 bool from_program_file, Settings& settings, ParseState& state);

// Writes the error line for the current item and sets the error flag.
void ReportOptionError(std::string_view message, ParseState& state);

// Completes the picture name and the output base.
void NormaliseNames(Settings& settings);

}  // namespace miralux
