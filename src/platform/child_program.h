// Running a child program through the command interpreter, as DOS did with
// COMSPEC and "/C": here the interpreter is the COMSPEC variable when it is
// set, else /bin/sh, started as `interpreter -c "command"`. The run waits for
// it to end and hands back its exit code, or the DOS error number of a start
// that failed. A program file can also be run directly with its argument
// vector, no interpreter in between, its output kept by the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace miralux::platform {

struct ChildOutcome {
  bool started = false;     // the interpreter ran
  uint16_t dos_error = 0;   // when it did not: why, as a DOS error number
  // When it did: termination kind x 256 + return code. Kind 0 is a normal
  // end with its exit status; a child killed by a signal counts as kind 1
  // with return code 0.
  uint16_t exit_code = 0;
  int signal = 0;           // the signal that ended it, 0 for a normal end
};

// The command interpreter when COMSPEC is not set (or empty).
inline constexpr const char* kDefaultInterpreter = "/bin/sh";

// Runs `command` (code page 437, turned into UTF-8) with the interpreter and
// waits for it. The child shares the console and the standard input.
ChildOutcome RunCommandInterpreter(std::string_view command);

// The most of a directly run program's standard output that is kept.
inline constexpr std::size_t kMaxChildOutput = 4096;

// Runs the program file `arguments[0]` (a Linux path, UTF-8, used as it is:
// no search along PATH) with `arguments` as its argument vector, and waits
// for it. Its standard input reads /dev/null, its standard output goes into
// `output` (the first kMaxChildOutput bytes), its standard error is the
// program's own; no other open file of the program reaches it.
ChildOutcome RunProgramFile(const std::vector<std::string>& arguments, std::string& output);

}  // namespace miralux::platform
