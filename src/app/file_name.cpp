#include "app/file_name.h"

namespace miralux {

FileNameParts SplitFileName(std::string_view file_name) {
  FileNameParts parts;
  const std::size_t last_separator = file_name.find_last_of("\\:/");
  std::string_view rest = file_name;
  if (last_separator != std::string_view::npos) {
    parts.directory = std::string(file_name.substr(0, last_separator + 1)).substr(0, kMaxDirectoryLength);
    rest = file_name.substr(last_separator + 1);
  }
  const std::size_t dot = rest.find('.');
  parts.name = std::string(rest.substr(0, dot)).substr(0, kMaxBaseNameLength);
  if (dot != std::string_view::npos) {
    parts.extension = std::string(rest.substr(dot)).substr(0, kMaxExtensionLength);
  }
  return parts;
}

}  // namespace miralux
