#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace miralux::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a replacement ends up in: an existing symbolic link is followed,
// so that the link stays and its file is replaced.
std::string FinalTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) return path;
  return real;
}

void RemoveTemporary(ReplacingFile& file) {
  if (file.file.fd >= 0) ::close(file.file.fd);
  file.file = DosFile{};
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  file.temporary.clear();
  if (file.exit_hook != 0) RemoveExitHook(file.exit_hook);
  file.exit_hook = 0;
}

void SetError(FileError* error, FileError value) {
  if (error != nullptr) *error = value;
}

}  // namespace

bool BeginReplacement(std::string_view dos_name, ReplacingFile& file, FileError* error) {
  return BeginPathReplacement(ResolveDosName(dos_name), file, error);
}

bool BeginPathReplacement(std::string_view linux_path, ReplacingFile& file, FileError* error) {
  CheckBreak();
  file = ReplacingFile{};
  const std::string target = FinalTarget(std::string(linux_path));

  // The checks CreateFile's open would make on the target itself.
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    SetError(error, FileError::AccessDenied);
    return false;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    SetError(error, FileError::AccessDenied);
    return false;
  }

  // A hidden name beside the target, unique to this process.
  const std::string stem = DirectoryOf(target) + "." + LastComponent(target) + "." + std::to_string(::getpid());
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = stem + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    // The reasons of the target's directory, as CreateFile reports them.
    FileError reason = FileError::Other;
    if (err == ENOENT || err == ENOTDIR) reason = FileError::InvalidPath;
    else if (err == EACCES || err == EPERM || err == EROFS) reason = FileError::AccessDenied;
    SetError(error, reason);
    return false;
  }
  if (exists) ::fchmod(fd, info.st_mode & 07777);

  file.file.fd = fd;
  file.file.path = temporary;
  file.target = target;
  file.temporary = temporary;
  file.exit_hook = RegisterExitHook([temporary] { ::unlink(temporary.c_str()); });
  SetError(error, FileError::None);
  return true;
}

bool WriteReplacement(ReplacingFile& file, const void* data, std::size_t count) {
  if (file.failed || file.file.fd < 0) return false;
  if (!WriteFile(file.file, data, count)) file.failed = true;
  return !file.failed;
}

bool CommitReplacement(ReplacingFile& file) {
  CheckBreak();
  if (file.file.fd < 0) return false;
  bool complete = !file.failed && ::fsync(file.file.fd) == 0;
  complete = ::close(file.file.fd) == 0 && complete;
  file.file = DosFile{};
  if (complete && ::rename(file.temporary.c_str(), file.target.c_str()) == 0) {
    file.temporary.clear();
    RemoveExitHook(file.exit_hook);
    file.exit_hook = 0;
    return true;
  }
  RemoveTemporary(file);
  return false;
}

void AbandonReplacement(ReplacingFile& file) { RemoveTemporary(file); }

}  // namespace miralux::platform
