// The running program as the system reports it: the name it was started
// under, the directory of its executable, and its environment. Texts come
// back in code page 437, as every text inside the program.
#pragma once

#include <string>
#include <string_view>

namespace miralux::platform {

// The version of the program and of its companion programs.
inline constexpr const char* kProgramVersion = "2.4";

// The name the program goes by when the system reports none.
inline constexpr const char* kDefaultProgramName = "MIRALUX";

// The program's own name from the name it was started under (argv[0], as the
// system gives it, UTF-8): its last component, without extension, upper case,
// at most 8 characters; "MIRALUX" when that is empty.
std::string ProgramBaseName(std::string_view start_name);

// The directory of the running executable (/proc/self/exe), without a
// trailing "/" (except for the root itself); empty when the system does not
// tell it.
std::string ProgramDirectory();

// The value of an environment variable; empty when it is not set.
std::string GetEnvironment(std::string_view name);

}  // namespace miralux::platform
