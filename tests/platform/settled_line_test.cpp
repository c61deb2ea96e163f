#include "platform/settled_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miralux::platform {
namespace {

TEST(SettleText, EachLineAsATerminalFinallyShowsIt) {
  const struct {
    const char* what;
    std::vector<std::string> writes;  // one SettleText call each
    std::string finished;             // the lines that came out
    std::string left;                 // the unfinished line after them
  } cases[] = {
      {"plain lines", {"ab\ncd\n"}, "ab\ncd\n", ""},
      {"a line in pieces", {"Sauvegarde ... ", "3 option(s)\n"}, "Sauvegarde ... 3 option(s)\n", ""},
      {"an unfinished line stays in", {"a\nbc"}, "a\n", "bc"},
      {"a spinner settles on its last character", {"x  ", "\b-", "\b\\", "\b|\n"}, "x |\n", ""},
      // The spinner's column is overwritten by the text that follows the backspace.
      {"text over the spinner", {"ab  ", "\b-", "\b", "NON\n"}, "ab NON\n", ""},
      {"a counter rewritten", {"n\xF8", "9  ", "\b\b\b", "10 \n"}, "n\xF8" "10 \n", ""},
      {"a carriage return goes back to the start", {"abcdef\rXY\n"}, "XYcdef\n", ""},
      {"no column before the first", {"\b\bab\n"}, "ab\n", ""},
      {"an empty line", {"\n"}, "\n", ""},
  };
  for (const auto& c : cases) {
    SettledLine line;
    std::string finished;
    for (const std::string& text : c.writes) finished += SettleText(line, text);
    EXPECT_EQ(finished, c.finished) << c.what;
    EXPECT_EQ(line.text, c.left) << c.what;
  }
}

TEST(SettleText, AnErasedLineLeavesNothing) {
  // A progress line cleared before its end, then the report line.
  SettledLine line;
  EXPECT_EQ(SettleText(line, "Conversion ... Ligne n\xF8" "1  (1/1)   \b\b\b\b\b\b\b\b\b\b\b"), "");
  EraseLine(line);
  EXPECT_EQ(SettleText(line, "7 codes\n"), "7 codes\n");
  EXPECT_EQ(line.cursor, 0u);
}

}  // namespace
}  // namespace miralux::platform
