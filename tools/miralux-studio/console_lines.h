// The lines a console would show for what a program wrote: carriage returns
// and backspaces rewrite the line in place (the program's progress), so that
// only what stays on screen is kept, each line without its trailing spaces.
#pragma once

#include <string>
#include <vector>

namespace miralux::studio {

// Every line left on screen, empty ones dropped.
std::vector<std::string> ConsoleLines(const std::string& written);

// The lines of what miralux wrote, without its banner (the first line,
// "MIRALUX  2.4 ...").
std::vector<std::string> ProgramLines(const std::string& written);

}  // namespace miralux::studio
