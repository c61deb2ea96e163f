#include "platform/system_reason.h"

#include <sys/stat.h>


#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/replacing_file.h"

namespace miralux::platform {

void WriteSystemReason(std::string_view linux_path, int error_number) {
  if (error_number == 0) return;
  std::string line = "miralux: ";
  line += linux_path;
  line += ": ";
  line += ReplacementFailure(error_number);  // the system's text, or a target that is no file
  ConsoleWriteError(line);
}

void WriteFileReason(std::string_view dos_name, int error_number) {
  if (error_number != 0) WriteSystemReason(ResolveDosName(dos_name, NameUse::kRead), error_number);
}

void WriteNamedFileReason(std::string_view linux_name, int error_number, NameUse use) {
  if (error_number != 0) WriteSystemReason(ResolveName(linux_name, use), error_number);
}

std::string FirstMissingDirectory(std::string_view linux_path) {
  const std::string path(linux_path);
  // Every directory of the path, from the first level down; the last
  // component is the file itself.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) return directory;
  }
  return {};
}

}  // namespace miralux::platform
