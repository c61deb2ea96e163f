#include "external/companion_preparation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/child_program.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/program_info.h"

namespace miralux {
namespace {

constexpr const char* kPreparedName = "PICTURE.PCX";
const std::string kMessagePrefix = "miralux-prep : ";

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "WIDTHxHEIGHT" and a line end, as the companion's --print-size writes it.
bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height) {
  if (text.empty() || text.back() != '\n') return false;
  text.remove_suffix(1);
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  const auto number = [](std::string_view digits, uint32_t& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && value > 0;
  };
  return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

}  // namespace

std::string FindCompanion(const std::string& program_directory, const std::string& path_variable) {
  if (!program_directory.empty()) {
    const std::string beside = program_directory + (program_directory == "/" ? "" : "/") + kCompanionName;
    if (IsExecutableFile(beside)) return beside;
  }
  // Only absolute directories: an empty or relative entry would take the
  // program from wherever the run happens to be, the picture's directory.
  std::string_view rest = path_variable;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view directory = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (directory.empty() || directory.front() != '/') continue;
    const std::string candidate = std::string(directory) + (directory.back() == '/' ? "" : "/") + kCompanionName;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

std::vector<std::string> CompanionArguments(const std::string& companion, const Settings& settings,
                                            const std::string& picture_path, const std::string& pcx_path) {
  const bool drcs_grid = settings.mode != ConversionMode::Semigraphic;
  const std::string window = std::to_string(settings.M.column) + "," + std::to_string(settings.M.row) + "," +
                             std::to_string(settings.M.width) + "," + std::to_string(settings.M.height);
  // A relative name gets "./" so that no name ("-" included) reads as
  // anything but a file.
  const std::string input = picture_path.starts_with("/") ? picture_path : "./" + picture_path;
  std::vector<std::string> arguments = {companion, "--for", drcs_grid ? "drcs" : "semigraphic", "--window",
                                        window, "--print-size"};
  // A colour page reads the companion's true-colour picture: the mosaic
  // page, and the DRCS page in two colours a cell (DG, as in two greys).
  const bool colour_drcs = settings.mode == ConversionMode::Drcs && settings.DG != 0;
  if (settings.CO != 0 && (!drcs_grid || colour_drcs)) arguments.push_back("--colour");
  arguments.insert(arguments.end(), {"--", input, pcx_path});
  return arguments;
}

bool PrepareWithCompanion(const Settings& settings, const std::string& picture_path,
                          platform::RunDirectory& directory, CompanionPicture& picture) {
  const char* path_variable = std::getenv("PATH");
  const std::string companion = FindCompanion(platform::Cp437ToUtf8(platform::ProgramDirectory()),
                                              path_variable != nullptr ? path_variable : "");
  if (companion.empty()) {
    platform::ConsoleWriteLine(kMessagePrefix + platform::StartFailureMessage(platform::kDosErrorFileNotFound));
    return false;
  }
  const std::string pcx_path = platform::RunDirectoryFile(directory, kPreparedName);
  if (pcx_path.empty()) {
    platform::ConsoleWriteLine("Erreur disque n\xF8 " + std::to_string(platform::DosErrorNumber(errno)));
    return false;
  }
  std::string output;
  const platform::ChildOutcome outcome =
      platform::RunProgramFile(CompanionArguments(companion, settings, picture_path, pcx_path), output);
  if (!outcome.started) {
    platform::ConsoleWriteLine(kMessagePrefix + platform::StartFailureMessage(outcome.dos_error));
    return false;
  }
  if (outcome.signal != 0) {
    platform::ConsoleWriteLine(kMessagePrefix + "arr\x88t\x82 par le signal " + std::to_string(outcome.signal));
    return false;
  }
  if (outcome.exit_code != 0) {
    platform::ConsoleWriteLine(kMessagePrefix + "image non pr\x82par\x82" "e (code " +
                               std::to_string(outcome.exit_code) + ")");
    return false;
  }
  if (!ParseSize(output, picture.width, picture.height)) {
    platform::ConsoleWriteLine(kMessagePrefix + "r\x82ponse non reconnue");
    return false;
  }
  picture.pcx_path = pcx_path;
  return true;
}

}  // namespace miralux
