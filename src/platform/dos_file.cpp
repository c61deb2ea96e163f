#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exit_chain.h"

namespace miralux::platform {
namespace {

FileError FromErrno(int err) {
  switch (err) {
    case ENOENT:
      return FileError::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileError::InvalidPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return FileError::AccessDenied;
    default:
      return FileError::Other;
  }
}

void SetError(FileError* error, FileError value) {
  if (error != nullptr) *error = value;
}

}  // namespace

std::string ResolveDosName(std::string_view dos_name) {
  std::string path(dos_name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool OpenFile(std::string_view dos_name, DosFile& file, FileError* error) {
  CheckBreak();
  file = DosFile{};
  file.path = ResolveDosName(dos_name);
  file.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    SetError(error, FromErrno(errno));
    return false;
  }
  SetError(error, FileError::None);
  return true;
}

bool CreateFile(std::string_view dos_name, DosFile& file, FileError* error) {
  CheckBreak();
  file = DosFile{};
  file.path = ResolveDosName(dos_name);
  file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd < 0) {
    SetError(error, FromErrno(errno));
    return false;
  }
  SetError(error, FileError::None);
  return true;
}

int64_t ReadFile(DosFile& file, void* buffer, std::size_t count) {
  CheckBreak();
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool WriteFile(DosFile& file, const void* data, std::size_t count) {
  CheckBreak();
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::write(file.fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SeekFile(DosFile& file, int64_t position) {
  CheckBreak();
  return ::lseek(file.fd, position, SEEK_SET) == position;
}

int64_t FileSize(DosFile& file) {
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return -1;
  return info.st_size;
}

void CloseFile(DosFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file = DosFile{};
}

}  // namespace miralux::platform
