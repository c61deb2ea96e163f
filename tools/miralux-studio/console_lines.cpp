#include "miralux-studio/console_lines.h"

#include <string_view>

namespace miralux::studio {
namespace {

constexpr char kBackspace = '\b';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::string_view kBanner = "MIRALUX";  // the program's first line begins so

// The start of the UTF-8 character before `column` (a continuation byte is
// 10xxxxxx).
std::size_t CharacterBefore(const std::string& line, std::size_t column) {
  if (column == 0) return 0;
  --column;
  while (column > 0 && (static_cast<unsigned char>(line[column]) & 0xC0) == 0x80) --column;
  return column;
}

std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

void Finish(std::string& line, std::vector<std::string>& lines) {
  const std::size_t end = line.find_last_not_of(' ');
  if (end != std::string::npos) lines.push_back(line.substr(0, end + 1));
  line.clear();
}

}  // namespace

std::vector<std::string> ConsoleLines(const std::string& written) {
  std::vector<std::string> lines;
  std::string line;      // the screen line, in UTF-8
  std::size_t column = 0;  // byte offset of the cursor in it
  for (std::size_t i = 0; i < written.size();) {
    const char c = written[i];
    if (c == kLineFeed) {
      Finish(line, lines);
      column = 0;
      ++i;
    } else if (c == kCarriageReturn) {
      column = 0;
      ++i;
    } else if (c == kBackspace) {
      column = CharacterBefore(line, column);
      ++i;
    } else {
      const std::size_t length = std::min(CharacterLength(static_cast<unsigned char>(c)), written.size() - i);
      const std::string character = written.substr(i, length);
      if (column >= line.size()) {
        line += character;
      } else {
        line.replace(column, CharacterLength(static_cast<unsigned char>(line[column])), character);
      }
      column += length;
      i += length;
    }
  }
  Finish(line, lines);
  return lines;
}

std::vector<std::string> ProgramLines(const std::string& written) {
  std::vector<std::string> lines = ConsoleLines(written);
  if (!lines.empty() && lines.front().rfind(kBanner, 0) == 0) lines.erase(lines.begin());
  return lines;
}

}  // namespace miralux::studio
