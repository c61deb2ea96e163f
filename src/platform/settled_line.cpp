#include "platform/settled_line.h"

namespace miralux::platform {
namespace {

constexpr char kBackspace = '\b';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

}  // namespace

std::string SettleText(SettledLine& line, std::string_view text) {
  std::string finished;
  for (const char c : text) {
    switch (c) {
      case kBackspace:
        if (line.cursor > 0) --line.cursor;
        break;
      case kCarriageReturn:
        line.cursor = 0;
        break;
      case kLineFeed:
        finished += line.text;
        finished += kLineFeed;
        EraseLine(line);
        break;
      default:
        if (line.cursor < line.text.size()) {
          line.text[line.cursor] = c;
        } else {
          line.text += c;
        }
        ++line.cursor;
        break;
    }
  }
  return finished;
}

void EraseLine(SettledLine& line) {
  line.text.clear();
  line.cursor = 0;
}

}  // namespace miralux::platform
