#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit on a path

// A directory anyone may write in, where only owners remove their entries
// (/tmp): a link there may have been put by another user.
bool IsSharedDirectory(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
}

// The file a replacement ends up in: a symbolic link is followed, link after
// link, so that the link stays and its file is replaced, or created where
// the link points when it does not exist yet. In a shared directory a link
// is followed only when it belongs to this user or to the directory's owner,
// as the kernel's own guard of such links decides, and never to create a
// file: otherwise the target is refused with EACCES. A loop of links is left
// to fail as the system fails it.
bool FinalTarget(const std::string& path, std::string& target, int& error_number) {
  target = path;
  bool through_shared_link = false;  // a link of a shared directory was followed
  for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), text, sizeof text - 1);
    if (length <= 0) break;
    const std::string directory = DirectoryOf(target);
    struct stat holder {};
    if (::stat(directory.empty() ? "." : directory.c_str(), &holder) == 0 && IsSharedDirectory(holder)) {
      if (info.st_uid != ::geteuid() && info.st_uid != holder.st_uid) {
        error_number = EACCES;
        return false;
      }
      through_shared_link = true;
    }
    const std::string link(text, static_cast<std::size_t>(length));
    // A relative link is relative to the directory that holds it.
    target = link.front() == '/' ? link : directory + link;
  }
  struct stat info {};
  if (through_shared_link && ::lstat(target.c_str(), &info) != 0) {
    error_number = EACCES;  // a dangling link of a shared directory
    return false;
  }
  return true;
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

// Refuses a start: the record keeps the reason, `error` the DOS kind of it.
bool Refuse(ReplacingFile& file, int error_number, FileError* error, FileError value) {
  file.error_number = error_number;
  SetError(error, value);
  return false;
}

// Notes the first failure of a started file.
void NoteFailure(ReplacingFile& file, int error_number) {
  if (file.error_number == 0) file.error_number = error_number != 0 ? error_number : EIO;
}

// Makes the rename itself durable: the directory's entry is flushed too.
// A directory that cannot be opened or flushed costs durability only.
void FlushDirectoryOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool BeginReplacement(std::string_view dos_name, ReplacingFile& file, FileError* error) {
  return BeginPathReplacement(ResolveDosName(dos_name, NameUse::kWrite), file, error);
}

bool BeginNamedReplacement(std::string_view linux_name, ReplacingFile& file, FileError* error) {
  return BeginPathReplacement(ResolveName(linux_name, NameUse::kWrite), file, error);
}

bool BeginPathReplacement(std::string_view linux_path, ReplacingFile& file, FileError* error) {
  CheckBreak();
  file = ReplacingFile{};
  std::string target;
  int link_refusal = 0;
  if (!FinalTarget(std::string(linux_path), target, link_refusal)) {
    return Refuse(file, link_refusal, error, FileError::AccessDenied);
  }

  // The checks CreateFile's open would make on the target itself; and only
  // a regular file is replaced: a rename over a device or a FIFO would
  // destroy it, and writing into it is no saving.
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Refuse(file, EISDIR, error, FileError::AccessDenied);
  if (exists && !S_ISREG(info.st_mode)) return Refuse(file, kNotRegularFile, error, FileError::AccessDenied);
  if (exists && ::access(target.c_str(), W_OK) != 0) return Refuse(file, errno, error, FileError::AccessDenied);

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
    return Refuse(file, err, error, reason);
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

bool IsReplaceable(std::string_view dos_name) {
  return IsReplaceablePath(ResolveDosName(dos_name, NameUse::kWrite));
}

bool IsReplaceableName(std::string_view linux_name) {
  return IsReplaceablePath(ResolveName(linux_name, NameUse::kWrite));
}

bool IsReplaceablePath(std::string_view linux_path) {
  struct stat info {};
  return ::stat(std::string(linux_path).c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

int OpenLogFile(std::string_view linux_path, int& error_number) {
  CheckBreak();
  const std::string path(linux_path);
  if (!IsReplaceablePath(path)) {
    error_number = kNotRegularFile;
    return -1;
  }
  // O_NONBLOCK: a FIFO put there since the check never holds the open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  error_number = fd < 0 ? errno : 0;
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool WriteReplacement(ReplacingFile& file, const void* data, std::size_t count) {
  if (file.failed || file.file.fd < 0) return false;
  if (!WriteFile(file.file, data, count)) {
    file.failed = true;
    NoteFailure(file, errno);
  }
  return !file.failed;
}

namespace {

// Flushes and closes the temporary file; false (the reason noted) when a
// write had failed or the flush or the close fails.
bool FlushReplacement(ReplacingFile& file) {
  bool complete = !file.failed;
  if (complete && ::fsync(file.file.fd) != 0) {
    NoteFailure(file, errno);
    complete = false;
  }
  if (::close(file.file.fd) != 0 && complete) {
    NoteFailure(file, errno);
    complete = false;
  }
  file.file = DosFile{};
  return complete;
}

bool RenameOverTarget(ReplacingFile& file) {
  if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    NoteFailure(file, errno);
    return false;
  }
  return true;
}

// The temporary file has become the target: nothing is left to remove.
void Completed(ReplacingFile& file) {
  file.temporary.clear();
  RemoveExitHook(file.exit_hook);
  file.exit_hook = 0;
  FlushDirectoryOf(file.target);
}

// The last moment a break can stop a commit: the files are flushed, nothing
// is renamed yet. A break requested by now leaves the old files as they
// were, and ends the program; one that comes later finds the new files in
// place and is forgotten once they are (see DiscardBreak).
void StopForBreak(ReplacingFile& first, ReplacingFile* second) {
  if (!BreakRequested()) return;
  RemoveTemporary(first);
  if (second != nullptr) RemoveTemporary(*second);
  CheckBreak();
}

}  // namespace

bool CommitReplacement(ReplacingFile& file) {
  CheckBreak();
  if (file.file.fd < 0) return false;
  if (!FlushReplacement(file)) {
    RemoveTemporary(file);
    return false;
  }
  StopForBreak(file, nullptr);
  if (!RenameOverTarget(file)) {
    RemoveTemporary(file);
    return false;
  }
  Completed(file);
  DiscardBreak();
  return true;
}

bool CommitReplacementPair(ReplacingFile& first, ReplacingFile& second) {
  CheckBreak();
  bool complete = first.file.fd >= 0 && second.file.fd >= 0;
  if (first.file.fd >= 0) complete = FlushReplacement(first) && complete;
  if (second.file.fd >= 0) complete = FlushReplacement(second) && complete;
  if (complete) StopForBreak(first, &second);
  // The first target's old content, kept under a second name until the
  // second file is in place too; the exit chain removes it should the
  // program end in between.
  struct stat info {};
  const bool first_existed = complete && ::lstat(first.target.c_str(), &info) == 0;
  const std::string backup = first.temporary + ".old";
  const bool backed_up = first_existed && ::link(first.target.c_str(), backup.c_str()) == 0;
  const ExitHookId backup_hook = backed_up ? RegisterExitHook([backup] { ::unlink(backup.c_str()); }) : 0;
  if (complete && !RenameOverTarget(first)) complete = false;
  if (complete && !RenameOverTarget(second)) {
    if (backed_up) {
      ::rename(backup.c_str(), first.target.c_str());
    } else if (!first_existed) {
      ::unlink(first.target.c_str());  // there was no old file to keep
    }  // else a file system without links: the new first file stays
    complete = false;
  }
  if (backed_up) {
    ::unlink(backup.c_str());
    RemoveExitHook(backup_hook);
  }
  if (!complete) {
    RemoveTemporary(first);
    RemoveTemporary(second);
    return false;
  }
  Completed(first);
  Completed(second);
  DiscardBreak();
  return true;
}

std::string ReplacementFailure(int error_number) {
  if (error_number == kNotRegularFile) return "not a regular file";
  return std::strerror(error_number);
}

void AbandonReplacement(ReplacingFile& file) { RemoveTemporary(file); }

bool ReplacePathWith(std::string_view linux_path, std::string_view bytes, int& error_number) {
  ReplacingFile file;
  if (BeginPathReplacement(linux_path, file) && WriteReplacement(file, bytes.data(), bytes.size()) &&
      CommitReplacement(file)) {
    error_number = 0;
    return true;
  }
  AbandonReplacement(file);
  error_number = file.error_number != 0 ? file.error_number : EIO;
  return false;
}

}  // namespace miralux::platform
