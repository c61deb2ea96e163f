// Where a companion program's output goes, as image tools name it: "-" is
// the standard output, written whole; any other name is a file put in place
// through a replacing file (an older file stays as it was until the new one
// is complete; a name taken by anything but a regular file is refused).
#pragma once

#include <string_view>

namespace miralux::platform {

inline constexpr std::string_view kStandardStreamName = "-";

// Writes `bytes` as the whole output named `name`. False with the reason in
// `error_number` (an errno value or kNotRegularFile; never 0 on a failure).
bool WriteOutputFile(std::string_view name, std::string_view bytes, int& error_number);

}  // namespace miralux::platform
