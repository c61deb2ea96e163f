#include "app/conversion_hint.h"

#include <algorithm>
#include <iterator>
#include <cstdint>

#include "app/file_name.h"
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

// The PCX file to make: the picture's name with ".PCX" in the current
// directory, or, when that would be the picture itself, a name ending in "G".
std::string PreparedName(std::string_view pcx_name) {
  std::string name = SplitFileName(pcx_name).name;
  if (platform::IsSameFile(name + kPictureExtension, pcx_name)) {
    name = name.substr(0, kMaxBaseNameLength - 1) + "G";
  }
  return name + kPictureExtension;
}

}  // namespace

std::string ReadPictureStart(std::string_view dos_name, std::vector<uint8_t>& first_bytes) {
  first_bytes.clear();
  platform::DosFile file;
  if (!platform::OpenFile(dos_name, file)) return {};
  first_bytes.resize(kPictureSniffBytes);
  std::size_t count = 0;
  while (count < first_bytes.size()) {
    const int64_t got = platform::ReadFile(file, first_bytes.data() + count, first_bytes.size() - count);
    if (got <= 0) break;
    count += static_cast<std::size_t>(got);
  }
  first_bytes.resize(count);
  const std::string path = file.path;
  platform::CloseFile(file);
  return path;
}

std::string PictureConversionHint(std::string_view pcx_name) {
  std::vector<uint8_t> first_bytes;
  const std::string path = ReadPictureStart(pcx_name, first_bytes);
  if (path.empty() || SniffPictureFormat(first_bytes) != PictureFormat::Pcx) return {};
  const unsigned depth = PcxPixelDepth(first_bytes);
  if (std::find(std::begin(kTrueColourDepths), std::end(kTrueColourDepths), depth) == std::end(kTrueColourDepths)) {
    return {};
  }
  const std::string kind = "a " + std::to_string(depth) + "-bit PCX picture";
  const std::string prepared = platform::Cp437ToUtf8(PreparedName(pcx_name));
  return "miralux: " + path + ": " + kind + "; make a PCX file of it with: miralux-prep " + ShellWord(path) +
         " " + ShellWord(prepared);
}

void HintPictureConversion(std::string_view pcx_name) {
  const std::string hint = PictureConversionHint(pcx_name);
  if (!hint.empty()) platform::ConsoleWriteError(hint);
}

}  // namespace miralux
