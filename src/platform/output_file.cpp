#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"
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

bool ReadInputFile(std::string_view name, std::size_t most_bytes, std::string& bytes, InputFailure& failure,
                   int& error_number) {
  bytes.clear();
  failure = InputFailure::kNone;
  error_number = 0;
  const bool standard_input = name == kStandardStreamName;
  // A name stands for its file as the program's own names do: the entry of
  // that name, else the one that differs only in case (a page named in upper
  // case by the converter, saved over a lower-case file), else its one 8.3
  // look-alike.
  const int fd = standard_input ? STDIN_FILENO
                                : ::open(ResolveName(name, NameUse::kRead).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failure = InputFailure::kOpen;
    error_number = errno;
    return false;
  }
  // A regular file's bytes are read into room made once for them, not
  // copied over again as the string grows.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), most_bytes) + 1);
  }
  char piece[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = InputFailure::kRead;
      error_number = errno;
      break;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > most_bytes) {
      failure = InputFailure::kTooLarge;
      break;
    }
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  if (!standard_input) ::close(fd);
  return failure == InputFailure::kNone;
}

bool CopyStandardInput(std::string_view linux_path, int& error_number) {
  const int fd = ::open(std::string(linux_path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_number = errno;
    return false;
  }
  char piece[1 << 16];
  bool copied = true;
  for (;;) {
    CheckBreak();
    const ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_number = errno;
      copied = false;
      break;
    }
    if (got == 0) break;
    if (!WriteWhole(fd, std::string_view(piece, static_cast<std::size_t>(got)), error_number)) {
      copied = false;
      break;
    }
  }
  if (::close(fd) != 0 && copied) {
    error_number = errno;
    copied = false;
  }
  if (copied) error_number = 0;
  return copied;
}

bool WriteOutputFile(std::string_view name, std::string_view bytes, int& error_number) {
  if (name == kStandardStreamName) return WriteWhole(STDOUT_FILENO, bytes, error_number);
  return ReplacePathWith(name, bytes, error_number);
}

}  // namespace miralux::platform
