// DOS file names: a name is split into its directory, name and extension.
#pragma once

#include <string>
#include <string_view>

namespace miralux {

struct FileNameParts {
  std::string directory;  // up to and including the last "\", ":" or "/" (at most 67)
  std::string name;       // before the first "." of the rest (at most 8)
  std::string extension;  // from that "." to the end (at most 4, the "." included)
};

constexpr std::size_t kMaxDirectoryLength = 67;
constexpr std::size_t kMaxBaseNameLength = 8;
constexpr std::size_t kMaxExtensionLength = 4;

// Splits a file name. On Linux "/" ends a directory part as "\" and ":" do.
FileNameParts SplitFileName(std::string_view file_name);

// The same split with nothing cut: a long name's parts, whole.
FileNameParts SplitWholeFileName(std::string_view file_name);

}  // namespace miralux
