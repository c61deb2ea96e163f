// One run of the program: the fixed order from the banner to the end.
#pragma once

#include <string>
#include <vector>

namespace miralux {

// Runs the program with its start name and its arguments (code page 437,
// and as the system gave them: UTF-8, which name the files); returns the
// exit status.
int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments,
               const std::vector<std::string>& linux_arguments = {});

}  // namespace miralux
