#include "app/conversion_hint.h"

#include <algorithm>
#include <array>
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

std::string PictureConversionHint(std::string_view pcx_name) {
  platform::DosFile file;
  if (!platform::OpenFile(pcx_name, file)) return {};
  std::array<uint8_t, kPictureSniffBytes> bytes{};
  std::size_t count = 0;
  while (count < bytes.size()) {
    const int64_t got = platform::ReadFile(file, bytes.data() + count, bytes.size() - count);
    if (got <= 0) break;
    count += static_cast<std::size_t>(got);
  }
  const std::string path = file.path;
  platform::CloseFile(file);

  const std::span<const uint8_t> first_bytes(bytes.data(), count);
  const PictureFormat format = SniffPictureFormat(first_bytes);
  std::string kind;
  if (format == PictureFormat::Pcx) {
    const unsigned depth = PcxPixelDepth(first_bytes);
    if (std::find(std::begin(kTrueColourDepths), std::end(kTrueColourDepths), depth) == std::end(kTrueColourDepths)) {
      return {};
    }
    kind = "a " + std::to_string(depth) + "-bit PCX picture";
  } else if (format != PictureFormat::Unknown) {
    kind = std::string("a ") + PictureFormatName(format) + " picture";
  } else {
    return {};
  }
  const std::string prepared = platform::Cp437ToUtf8(PreparedName(pcx_name));
  return "miralux: " + path + ": " + kind + "; make a PCX file of it with: miralux-prep " + ShellWord(path) +
         " " + ShellWord(prepared);
}

void HintPictureConversion(std::string_view pcx_name) {
  const std::string hint = PictureConversionHint(pcx_name);
  if (!hint.empty()) platform::ConsoleWriteError(hint);
}

}  // namespace miralux
