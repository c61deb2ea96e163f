// One run of the program: the fixed order from the banner to the end.
#pragma once

#include <string>
#include <vector>

namespace miralux {

// Runs the program with its start name and its arguments (code page 437);
// returns the exit status.
int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments);

}  // namespace miralux
