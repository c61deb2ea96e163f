#include "miralux-studio/option_items.h"

#include <array>
#include <cctype>
#include <string_view>

#include "app/value_syntax.h"

namespace miralux::studio {
namespace {

constexpr std::size_t kKeyLength = 3;  // the program reads the first three characters of a key

struct RefusedOption {
  std::string_view key;  // upper case, as the program compares it
  std::string_view reason;
};

// What a page may not ask, and why.
constexpr std::array<RefusedOption, 12> kRefusedOptions = {{
    {"C", "the serial port is the studio's own setting (--com)"},
    {"ENV", "a page goes to the Minitel with the send button"},
    {"SV", "the studio chooses where a page is written"},
    {"EX", "the studio chooses where a page is written"},
    {"JEX", "the photo converter is set in the option files, not from a page"},
    {"JPA", "the photo converter is set in the option files, not from a page"},
    {"JJ", "it converts the working files of an earlier run"},
    {"JV", "it converts the working files of an earlier run"},
    {"CFG", "it is not an option of a conversion"},
    {"LST", "it is not an option of a conversion"},
    {"CZ", "it is not an option of a conversion"},
    {"?", "it is not an option of a conversion"},
}};

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The key the program reads from an option item (after its "/"), cut to
// three characters.
std::string KeyOf(const std::string& item) {
  std::string key;
  if (item.size() > 1 && (item.back() == '+' || item.back() == '-')) {
    key = item.substr(1, item.size() - 2);
  } else {
    std::size_t end = item.find('=');
    if (end == std::string::npos) end = item.find(':');
    key = item.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return UpperCase(key.substr(0, kKeyLength));
}

// A Linux path ("/home/me/CAT.PCX"): another "/" before the first "=", ":",
// "+" or "-". The program takes it for a name.
bool IsPath(const std::string& item) {
  const std::size_t end = item.find_first_of("=:+-", 1);
  return item.find('/', 1) < end;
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
    if (item.front() != '/' || IsPath(item)) {
      return "'" + item + "' is a name: the studio converts the picture it was given, into its own files";
    }
    const std::string key = KeyOf(item);
    for (const RefusedOption& refused : kRefusedOptions) {
      if (key == refused.key) return "'" + item + "' is refused: " + std::string(refused.reason);
    }
  }
  return "";
}

}  // namespace miralux::studio
