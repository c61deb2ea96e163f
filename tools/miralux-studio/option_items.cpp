#include "miralux-studio/option_items.h"

#include <array>
#include <cctype>
#include <string_view>

#include "app/command_line.h"
#include "app/value_syntax.h"

namespace miralux::studio {
namespace {

struct RefusedOption {
  std::string_view key;  // upper case, as the program compares it
  std::string_view reason;
  bool switched_off_allowed = false;  // its "-" form is harmless
};

// What a page may not ask, and why.
constexpr std::array<RefusedOption, 14> kRefusedOptions = {{
    {"C", "the serial port is the studio's own setting (--com)"},
    {"ENV", "a page goes to the Minitel with the send button"},
    {"SV", "the studio chooses where a page is written"},
    {"EX", "the studio chooses where a page is written"},
    {"JEX", "the photo converter is set in the option files, not from a page"},
    {"JPA", "the photo converter is set in the option files, not from a page"},
    {"JJ", "it converts the working files of an earlier run"},
    {"JV", "it converts the working files of an earlier run"},
    {"PCX", "it saves the picture as a PCX file, not a page the studio can show", true},
    {"T", "a test run writes no page for the studio to show", true},
    {"CFG", "it is not an option of a conversion"},
    {"LST", "it is not an option of a conversion"},
    {"CZ", "it is not an option of a conversion"},
    {"?", "it is not an option of a conversion"},
}};

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> OptionItems(const std::string& text) {
  std::vector<std::string> items;
  for (int n = 1;; ++n) {
    std::string item = GetField(text, n, true);
    if (item.empty()) return items;
    items.push_back(std::move(item));
  }
}

std::string RefusedItem(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (!IsOptionItem(item)) {
      return "'" + item + "' is a name: the studio converts the picture it was given, into its own files";
    }
    const OptionItem option = SplitOptionItem(item);
    const std::string key = UpperCase(option.key);
    const bool switched_off = option.kind == OptionKind::Switch && !option.on;
    for (const RefusedOption& refused : kRefusedOptions) {
      if (key == refused.key && !(refused.switched_off_allowed && switched_off)) return "'" + item + "' is refused: " + std::string(refused.reason);
    }
  }
  return "";
}

}  // namespace miralux::studio
