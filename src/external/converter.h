// The photo mode's external converter: the argument text expanded from the
// JPA template, and the converter run through the command interpreter.
//
// Template substitutions ("~" and one character, either case):
//   ~Q  the quality JQ in decimal
//   ~S  the re-saved picture, program name + ".PCX"
//   ~D  the JPEG file to write, program name + ".JPG"
//   ~x  any other character: nothing (the "~" and the character vanish)
// File names go in as the command interpreter must read them: as the
// existing file is really called, and quoted for the shell when they hold
// anything but letters, digits and . _ - + / , = : @ %.
#pragma once

#include <string>
#include <string_view>

#include "external/working_files.h"
#include "settings/settings.h"

namespace miralux {

// A file name as a shell word: unchanged when it holds only safe characters,
// otherwise in single quotes (a quote inside written '\'').
std::string ShellWord(std::string_view name);

// The argument text of the converter, at most 255 characters.
std::string ExpandConverterArguments(std::string_view jpa, int16_t quality, std::string_view base_name);

// Runs JEX with the expanded JPA through the command interpreter, printing
// the command line first. Fails, with its message, when JEX is empty or the
// interpreter cannot be started, or when the interpreter could not start
// the converter (its status 127: reported as a program not found); another
// non-zero exit code is shown ("Ok. (n)") and does not fail. Any JPEG file left from an earlier run is removed
// first, so that a converter that writes nothing leaves nothing to wrap.
bool RunConverter(const Settings& settings, std::string_view base_name);

}  // namespace miralux
