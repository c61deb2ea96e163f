#include "external/converter.h"

#include <algorithm>
#include <vector>

#include "platform/child_program.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"

namespace miralux {
namespace {

constexpr char kSubstitution = '~';
constexpr char kQuote = '\'';

bool SafeInShell(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("._-+/,=:@%").find(c) != std::string_view::npos;
}

// A file name placed in the expanded text, before it is quoted.
struct NamePlace {
  std::size_t start = 0;
  std::string name;  // code page 437, as the command line is written
};

// The status with which the shell ends when it cannot find or run a command.
constexpr int kShellCommandNotFound = 127;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string ShellWord(std::string_view name) {
  bool safe = !name.empty();
  for (char c : name) safe = safe && SafeInShell(c);
  if (safe) return std::string(name);
  std::string word(1, kQuote);
  for (char c : name) {
    if (c == kQuote) {
      word += "'\\''";  // close, an escaped quote, open again
    } else {
      word += c;
    }
  }
  return word + kQuote;
}

bool ExpandConverterArguments(std::string_view jpa, int16_t quality, const PhotoFiles& files, std::string& text) {
  // First the text as the template gives it, the file names unquoted.
  std::string plain;
  std::vector<NamePlace> names;
  for (std::size_t i = 0; i < jpa.size(); ++i) {
    if (jpa[i] != kSubstitution) {
      plain += jpa[i];
      continue;
    }
    if (++i == jpa.size()) break;  // a "~" at the end stands for nothing
    const char letter = Upper(jpa[i]);
    if (letter == 'Q') {
      plain += std::to_string(quality);
    } else if (letter == 'S' || letter == 'D') {
      NamePlace place{plain.size(), platform::Utf8ToCp437(letter == 'S' ? files.picture : files.jpeg)};
      plain += place.name;
      names.push_back(std::move(place));
    }  // any other letter: both characters vanish
  }
  // The cut, then the quoting of the names that are whole before it.
  const std::size_t kept = std::min(plain.size(), kMaxTextLength);
  text.clear();
  std::size_t at = 0;
  for (const NamePlace& place : names) {
    if (place.start + place.name.size() > kept) return false;
    text += plain.substr(at, place.start - at);
    text += ShellWord(place.name);
    at = place.start + place.name.size();
  }
  text += plain.substr(at, kept - at);
  return true;
}

bool RunConverter(const Settings& settings, const PhotoFiles& files) {
  std::string arguments;
  const bool fits = ExpandConverterArguments(settings.JPA, settings.JQ, files, arguments);
  if (settings.JEX.empty()) {
    platform::ConsoleWriteLine("Rien \x85 \x82x\x82" "cuter !");  // "Rien à éxécuter !"
    return false;
  }
  if (!fits) {
    platform::ConsoleWriteError("miralux: /JPA: the converter's file names do not fit in its 255 characters");
    return false;
  }
  platform::ConsoleWriteLine(settings.JEX + " " + arguments);
  const platform::ChildOutcome outcome = platform::RunCommandInterpreter(settings.JEX + " " + arguments);
  if (!outcome.started) {
    platform::ConsoleWriteLine(platform::StartFailureMessage(outcome.dos_error));
    return false;
  }
  // The interpreter ran, but could not start the converter: as DOS, a
  // program that is not found.
  if (outcome.exit_code == kShellCommandNotFound) {
    platform::ConsoleWriteLine(platform::StartFailureMessage(platform::kDosErrorFileNotFound));
    return false;
  }
  if (outcome.exit_code != 0) platform::ConsoleWriteLine("Ok. (" + std::to_string(outcome.exit_code) + ")");
  return true;
}

}  // namespace miralux
