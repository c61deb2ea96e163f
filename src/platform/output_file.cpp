#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/replacing_file.h"

namespace miralux::platform {
namespace {

bool WriteWhole(int fd, std::string_view bytes, int& error_number) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_number = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  error_number = 0;
  return true;
}

}  // namespace

bool WriteOutputFile(std::string_view name, std::string_view bytes, int& error_number) {
  if (name == kStandardStreamName) return WriteWhole(STDOUT_FILENO, bytes, error_number);
  return ReplacePathWith(name, bytes, error_number);
}

}  // namespace miralux::platform
