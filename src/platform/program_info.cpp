#include "platform/program_info.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/cp437.h"

namespace miralux::platform {
namespace {

constexpr std::size_t kMaxProgramNameLength = 8;

}  // namespace

std::string ProgramBaseName(std::string_view start_name) {
  const std::string name = Utf8ToCp437(start_name);
  const std::size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  base = base.substr(0, base.find('.')).substr(0, kMaxProgramNameLength);
  if (base.empty()) return kDefaultProgramName;
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return base;
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  const std::string executable(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = executable.find_last_of('/');
  if (slash == std::string::npos) return {};
  return Utf8ToCp437(slash == 0 ? std::string("/") : executable.substr(0, slash));
}

std::string GetEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : Utf8ToCp437(value);
}

}  // namespace miralux::platform
