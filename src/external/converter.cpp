#include "external/converter.h"

#include "platform/child_program.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"

namespace miralux {
namespace {

constexpr char kSubstitution = '~';
constexpr char kQuote = '\'';

bool SafeInShell(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("._-+/,=:@%").find(c) != std::string_view::npos;
}

// The name a working file goes by on the file system: the existing file's own
// name when one matches (it keeps its name when it is replaced), else the
// name as the program gives it.
std::string FileSystemName(const std::string& dos_name) {
  return platform::Utf8ToCp437(platform::ResolveDosName(dos_name));
}

// The status with which the shell ends when it cannot find or run a command.
constexpr int kShellCommandNotFound = 127;

void WriteDosError(int dos_error) {
  std::string message = "Erreur DOS n\xF8 " + std::to_string(dos_error);  // "n°"
  if (dos_error == platform::kDosErrorFileNotFound) message += " : fichier non trouv\x82";
  if (dos_error == platform::kDosErrorNotEnoughMemory) message += " : pas assez de m\x82moire";
  platform::ConsoleWriteLine(message);
}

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

std::string ExpandConverterArguments(std::string_view jpa, int16_t quality, std::string_view base_name) {
  std::string text;
  for (std::size_t i = 0; i < jpa.size(); ++i) {
    if (jpa[i] != kSubstitution) {
      text += jpa[i];
      continue;
    }
    if (++i == jpa.size()) break;  // a "~" at the end stands for nothing
    switch (Upper(jpa[i])) {
      case 'Q': text += std::to_string(quality); break;
      case 'S': text += ShellWord(FileSystemName(PhotoPictureName(base_name))); break;
      case 'D': text += ShellWord(FileSystemName(PhotoJpegName(base_name))); break;
      default: break;  // both characters vanish
    }
  }
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

bool RunConverter(const Settings& settings, std::string_view base_name) {
  const std::string arguments = ExpandConverterArguments(settings.JPA, settings.JQ, base_name);
  if (settings.JEX.empty()) {
    platform::ConsoleWriteLine("Rien \x85 \x82x\x82" "cuter !");  // "Rien à éxécuter !"
    return false;
  }
  platform::ConsoleWriteLine(settings.JEX + " " + arguments);
  platform::DeleteFile(PhotoJpegName(base_name));  // a missing file is fine
  const platform::ChildOutcome outcome = platform::RunCommandInterpreter(settings.JEX + " " + arguments);
  if (!outcome.started) {
    WriteDosError(outcome.dos_error);
    return false;
  }
  // The interpreter ran, but could not start the converter: as DOS, a
  // program that is not found.
  if (outcome.exit_code == kShellCommandNotFound) {
    WriteDosError(platform::kDosErrorFileNotFound);
    return false;
  }
  if (outcome.exit_code != 0) platform::ConsoleWriteLine("Ok. (" + std::to_string(outcome.exit_code) + ")");
  return true;
}

}  // namespace miralux
