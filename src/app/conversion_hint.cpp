#include "app/conversion_hint.h"

#include <algorithm>
#include <iterator>
#include <cstdint>

#include "app/file_name.h"
#include "app/linux_names.h"
#include "external/converter.h"
#include "picture/picture_format.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"

namespace miralux {
namespace {

// The true-colour PCX pictures: 8 bits in 3 planes (red, green, blue), or 4.
constexpr unsigned kTrueColourDepths[] = {24, 32};
constexpr const char* kPictureExtension = ".PCX";

// The PCX file to make (a Linux name): the picture's name with ".PCX" in the
// current directory, or, when that would be the picture itself, a name
// ending in "G" (the eighth letter replaced by it when the name fits the
// DOS rules, added after a long name kept whole).
std::string PreparedName(const Settings& settings) {
  std::string name;
  if (FitsDosRules(settings.picture_file)) {
    name = platform::Cp437ToUtf8(SplitFileName(settings.PcxName).name);
  } else {
    name = SplitWholeFileName(settings.picture_file).name;
  }
  if (platform::IsSameNamedFile(name + kPictureExtension, settings.picture_file)) {
    name = FitsDosRules(settings.picture_file) ? name.substr(0, kMaxBaseNameLength - 1) + "G" : name + "G";
  }
  return name + kPictureExtension;
}

}  // namespace

PictureStart ReadPictureStart(std::string_view linux_path) {
  PictureStart start;
  platform::DosFile file;
  if (!platform::OpenPathFile(linux_path, file)) return start;
  start.first_bytes.resize(kPictureSniffBytes);
  std::size_t count = 0;
  while (count < start.first_bytes.size()) {
    const int64_t got = platform::ReadFile(file, start.first_bytes.data() + count, start.first_bytes.size() - count);
    if (got <= 0) break;
    count += static_cast<std::size_t>(got);
  }
  start.first_bytes.resize(count);
  start.path = file.path;
  platform::CloseFile(file);
  return start;
}

std::string PictureConversionHint(const Settings& settings, const PictureStart& start) {
  if (start.path.empty() || SniffPictureFormat(start.first_bytes) != PictureFormat::Pcx) return {};
  const unsigned depth = PcxPixelDepth(start.first_bytes);
  if (std::find(std::begin(kTrueColourDepths), std::end(kTrueColourDepths), depth) == std::end(kTrueColourDepths)) {
    return {};
  }
  const std::string kind = "a " + std::to_string(depth) + "-bit PCX picture";
  const std::string prepared = PreparedName(settings);
  // The companion prepares the semigraphic grid unless told: the other modes
  // sample the DRCS grid.
  const std::string grid = settings.mode == ConversionMode::Semigraphic ? "" : "--for drcs ";
  return "miralux: " + start.path + ": " + kind + "; make a PCX file of it with: miralux-prep " + grid +
         ShellWord(start.path) + " " + ShellWord(prepared);
}

void HintPictureConversion(const Settings& settings, const PictureStart& start) {
  const std::string hint = PictureConversionHint(settings, start);
  if (!hint.empty()) platform::ConsoleWriteError(hint);
}

}  // namespace miralux
