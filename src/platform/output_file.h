// A companion program's input and output, as image tools name them: "-" is
// the standard input or output. An input is read whole, in pieces, so that
// a pipe or a device reads as a file does; an output is written whole, any
// name but "-" through a replacing file (an older file stays as it was until
// the new one is complete; a name taken by anything but a regular file is
// refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace miralux::platform {

inline constexpr std::string_view kStandardStreamName = "-";

// Why an input could not be read.
enum class InputFailure : uint8_t { kNone, kOpen, kRead, kTooLarge };

// Reads the whole input named `name` (found as the program finds a file to
// read: its exact name, else the one entry differing only in case, else its
// one 8.3 look-alike) into `bytes`, refusing one of more than
// `most_bytes` before it fills the memory. False with the step that failed
// in `failure` and the system's reason in `error_number` (0 for kTooLarge).
bool ReadInputFile(std::string_view name, std::size_t most_bytes, std::string& bytes, InputFailure& failure,
                   int& error_number);

// Copies the whole standard input into a new file at `linux_path` (private
// to the user), in pieces, without a bound. False with the system's reason.
bool CopyStandardInput(std::string_view linux_path, int& error_number);

// Writes `bytes` as the whole output named `name`. False with the reason in
// `error_number` (an errno value or kNotRegularFile; never 0 on a failure).
bool WriteOutputFile(std::string_view name, std::string_view bytes, int& error_number);

}  // namespace miralux::platform
