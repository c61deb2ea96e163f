// The console: code page 437 text written to standard output as UTF-8, flushed
// at once so that progress displays redraw in place.
#pragma once

#include <string>
#include <string_view>

namespace miralux::platform {

// Writes code page 437 text without a line end.
void ConsoleWrite(std::string_view text);

// Writes code page 437 text and a line end.
void ConsoleWriteLine(std::string_view text = {});

// A diagnostic line on standard error (UTF-8 as given): what only Linux can
// tell, kept apart from the program's own lines on standard output.
void ConsoleWriteError(std::string_view text);

// Carriage return, 79 spaces, carriage return: leaves the cursor at the start
// of an empty console line.
void ClearConsoleLine();

// Whether the texts rewritten in place (progress, spinners, key prompts) are
// shown: when standard output is a terminal, or when MIRALUX_PROGRESS is
// "always"; never when it is "never"; always while a ConsoleCapture lives.
// When they are not, the console writes each line as a terminal would
// finally show it, once the line is ended, and a line erased by
// ClearConsoleLine before its end is not written at all.
bool ProgressShown();

// While one of these lives, console output goes into a string (as UTF-8)
// instead of standard output. For tests.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far, in UTF-8.
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  friend void ConsoleWrite(std::string_view text);
  std::string text_;
  ConsoleCapture* previous_;
};

}  // namespace miralux::platform
