#include "miralux-studio/picture_name.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "miralux-studio/utf8_text.h"
#include "picture/picture_format.h"

namespace miralux::studio {
namespace {

// The extensions a picture of each format goes by, the first the one a
// name gets; a file of no known format is named as a PCX file, so that the
// program reads it as one and says what is wrong with it.
std::vector<std::string_view> ExtensionsOf(std::string_view bytes) {
  const auto first = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              std::min(bytes.size(), kPictureSniffBytes));
  switch (SniffPictureFormat(first)) {
    case PictureFormat::Png: return {".png"};
    case PictureFormat::Jpeg: return {".jpg", ".jpeg", ".jpe"};
    case PictureFormat::Gif: return {".gif"};
    case PictureFormat::Bmp: return {".bmp"};
    case PictureFormat::Tiff: return {".tif", ".tiff"};
    case PictureFormat::WebP: return {".webp"};
    case PictureFormat::Pnm: return {".pnm", ".pbm", ".pgm", ".ppm", ".pam"};
    case PictureFormat::Pcx:
    case PictureFormat::Unknown: break;
  }
  return {".pcx"};
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "_" for every byte of `name` that has no place in it.
std::string SafeCharacters(const std::string& name) {
  std::string safe;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = Utf8SequenceLength(name, i);
    if (length == 0) {
      safe += '_';
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(name[i]);
    const bool refused = length == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':');
    safe += refused ? std::string("_") : name.substr(i, length);
    i += length;
  }
  return safe;
}

// Leading "." and "-" become "_".
void GuardStart(std::string& name) {
  for (std::size_t i = 0; i < name.size() && (name[i] == '.' || name[i] == '-'); ++i) name[i] = '_';
}

}  // namespace

std::string PictureFileName(const std::string& browser_name, std::string_view bytes) {
  std::string name = SafeCharacters(browser_name.substr(browser_name.find_last_of("/\\") + 1));
  if (name.size() > kLongestName) {
    // The end is kept (the extension); the cut falls between characters.
    std::size_t from = name.size() - kLongestName;
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    name.erase(0, from);
  }
  // The extension is the one the bytes show.
  const std::vector<std::string_view> extensions = ExtensionsOf(bytes);
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string_view given = has_extension ? std::string_view(name).substr(dot) : std::string_view();
  for (std::string_view extension : extensions) {
    if (SameText(given, extension)) {
      GuardStart(name);
      return name;
    }
  }
  if (has_extension) name.erase(dot);
  GuardStart(name);
  if (name.empty() || name.find_first_not_of('_') == std::string::npos) name = "picture";
  return name + std::string(extensions.front());
}

}  // namespace miralux::studio
