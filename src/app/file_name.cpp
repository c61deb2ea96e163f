#include "app/file_name.h"

namespace miralux {

FileNameParts SplitWholeFileName(std::string_view file_name) {
  FileNameParts parts;
  const std::size_t last_separator = file_name.find_last_of("\\:/");
  std::string_view rest = file_name;
  if (last_separator != std::string_view::npos) {
    parts.directory = std::string(file_name.substr(0, last_separator + 1));
    rest = file_name.substr(last_separator + 1);
  }
  const std::size_t dot = rest.find('.');
  parts.name = std::string(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(rest.substr(dot));
  return parts;
}

FileNameParts SplitFileName(std::string_view file_name) {
  FileNameParts parts = SplitWholeFileName(file_name);
  parts.directory = parts.directory.substr(0, kMaxDirectoryLength);
  parts.name = parts.name.substr(0, kMaxBaseNameLength);
  parts.extension = parts.extension.substr(0, kMaxExtensionLength);
  return parts;
}

}  // namespace miralux
