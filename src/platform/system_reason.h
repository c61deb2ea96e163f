// The second line of a message whose cause is an error of the operating
// system: on standard error, the file or device concerned and the system's
// reason, as Linux tools write them ("miralux: /home/me/OUT.VDT: No space
// left on device"). The program's own message line stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace miralux::platform {

// Writes "miralux: ", the path (a Linux path, UTF-8), ": " and the system's
// text for `error_number` (an errno value, or kNotRegularFile for a target
// that a replacing file refused). Nothing when it is 0: the system gave no
// reason.
void WriteSystemReason(std::string_view linux_path, int error_number);

// The same for a file named by its DOS name: the Linux path it stands for.
void WriteFileReason(std::string_view dos_name, int error_number);

// The same for a file named by a Linux name, found for `use` (an output is
// found for writing).
void WriteNamedFileReason(std::string_view linux_name, int error_number, NameUse use = NameUse::kWrite);

// The first directory of a Linux path that does not exist (as far as it is
// written, without a trailing "/"), empty when every directory of it exists.
std::string FirstMissingDirectory(std::string_view linux_path);

}  // namespace miralux::platform
