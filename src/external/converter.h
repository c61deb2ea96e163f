// The photo mode's external converter: the argument text expanded from the
// JPA template, and the converter run through the command interpreter.
//
// Template substitutions ("~" and one character, either case):
//   ~Q  the quality JQ in decimal
//   ~S  the re-saved picture
//   ~D  the JPEG file to write
//   ~x  any other character: nothing (the "~" and the character vanish)
// The argument text is cut to 255 characters with the file names as they
// are; only then are the names quoted for the shell (when they hold anything
// but letters, digits and . _ - + / , = : @ %), so a cut never falls inside
// a quoted word. A text whose cut would take part or all of a file name is
// refused.
#pragma once

#include <string>
#include <string_view>

#include "external/working_files.h"
#include "settings/settings.h"

namespace miralux {

// A file name as a shell word: unchanged when it holds only safe characters,
// otherwise in single quotes (a quote inside written '\'').
std::string ShellWord(std::string_view name);

// The argument text of the converter into `text`, for the files of `files`
// (Linux paths). False when a file name does not fit in the 255 characters.
bool ExpandConverterArguments(std::string_view jpa, int16_t quality, const PhotoFiles& files, std::string& text);

// Runs JEX with the expanded JPA through the command interpreter, printing
// the command line first. Fails, with its message, when JEX is empty, the
// file names do not fit in the argument text or the interpreter cannot be
// started, or when the interpreter could not start the converter (its status
// 127: reported as a program not found); another non-zero exit code is shown
// ("Ok. (n)") and does not fail.
bool RunConverter(const Settings& settings, const PhotoFiles& files);

}  // namespace miralux
