// The console line as a terminal finally shows it, for output that nobody
// watches redraw (a pipe, a log): text rewritten in place with backspaces and
// carriage returns settles into what it ends as, a line that is erased
// before its end leaves nothing, and only finished lines come out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace miralux::platform {

// The unfinished line: its characters (code page 437) and the column the next
// one is written at.
struct SettledLine {
  std::string text;
  std::size_t cursor = 0;  // 0 to text.size()
};

// Writes `text` on the line as a terminal would: a backspace moves back one
// column (none at the first), a carriage return to the first column, any
// other character but the line feed takes the cursor's column. Returns the
// lines that a line feed finished, each with its "\n".
std::string SettleText(SettledLine& line, std::string_view text);

// Erases the unfinished line, as ClearConsoleLine does on a terminal.
void EraseLine(SettledLine& line);

}  // namespace miralux::platform
