#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"
#include "platform/exit_chain.h"

namespace miralux::platform {
namespace {

constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;
constexpr char kEndOfText = 0x1A;  // Ctrl-Z: DOS editors end a text file with it

constexpr std::size_t kTextChunk = 4096;  // bytes read ahead by ReadTextLine
constexpr std::size_t kShortNameLength = 8;
constexpr std::size_t kShortExtensionLength = 4;  // the "." included

// Bytes the simulated disk still takes; negative: no simulation.
int64_t simulated_space = -1;

// ---- names -----------------------------------------------------------------

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

// The 8.3 form of a name: before the first "." cut to 8 characters, from it
// to the end cut to 4, upper case.
std::string ShortForm(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string form(name.substr(0, dot).substr(0, kShortNameLength));
  if (dot != std::string_view::npos) form += name.substr(dot).substr(0, kShortExtensionLength);
  return UpperCase(form);
}

std::string JoinPath(const std::string& directory, std::string_view entry) {
  if (directory.empty()) return std::string(entry);
  if (directory.back() == '/') return directory + std::string(entry);
  return directory + "/" + std::string(entry);
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsPlainFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// ASCII letters folded to upper case, every other byte (UTF-8 included) as
// it is: the comparison "differing only in case" of two names.
bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The 8.3 form of a Linux name, empty when the name has a character that
// code page 437 cannot write (such a name has no DOS form to look alike).
std::string ShortFormOfLinuxName(const std::string& name) {
  const std::string dos_form = Utf8ToCp437(name);
  if (Cp437ToUtf8(dos_form) != name) return {};
  return ShortForm(dos_form);
}

// The real name of the entry of `directory` (a Linux path, empty for the
// current one) that the name `component` (UTF-8) stands for: the entry of
// that very name; else the one entry that differs from it only in case;
// else, for reading, the one entry with the same 8.3 form. Empty when none,
// or when two entries match alike: a name never stands for a file it does
// not pick out alone.
std::string FindEntry(const std::string& directory, const std::string& component, NameUse use) {
  if (EntryExists(JoinPath(directory, component))) return component;

  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return {};
  // Only a name that is an 8.3 name itself stands for a longer one (as DOS
  // showed it): a long name is its own file or none.
  std::string wanted_short = use == NameUse::kRead ? ShortFormOfLinuxName(component) : std::string();
  if (!SameButCase(wanted_short, component)) wanted_short.clear();
  // Both a case match and an 8.3 match begin with the name's first
  // character, case aside: an entry that begins with another ASCII
  // character matches in neither way and is passed over unconverted.
  const auto wanted_first = static_cast<unsigned char>(UpperAscii(component.front()));
  std::string by_case;
  std::string by_short_form;
  int case_matches = 0;
  int short_matches = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const auto first = static_cast<unsigned char>(entry->d_name[0]);
    if (first < 0x80 && static_cast<unsigned char>(UpperAscii(static_cast<char>(first))) != wanted_first) continue;
    const std::string real = entry->d_name;
    if (real == "." || real == "..") continue;
    if (SameButCase(real, component)) {
      by_case = real;
      ++case_matches;
    } else if (!wanted_short.empty() && ShortFormOfLinuxName(real) == wanted_short) {
      by_short_form = real;
      ++short_matches;
    }
  }
  ::closedir(listing);
  if (case_matches == 1) return by_case;
  if (case_matches == 0 && short_matches == 1) return by_short_form;
  return {};
}

// The path of a name (UTF-8, "/" separated), level by level; a level that
// does not exist, and every level below it, keeps its name as given (the
// last one in upper case when the program names a new file itself).
std::string ResolveLevels(const std::string& name, NameUse use, bool upper_case_new_file) {
  std::string path = (!name.empty() && name.front() == '/') ? "/" : "";
  bool found_so_far = true;  // every level up to here exists
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(start, end - start);
    const bool last = end == name.size();
    start = end + 1;
    if (component.empty()) continue;
    // "." and ".." are the directories they always are.
    std::string real = (component == "." || component == "..") ? component
                       : found_so_far                          ? FindEntry(path, component, use)
                                                               : std::string();
    if (real.empty()) {
      found_so_far = false;
      // A new file the program names itself is named in upper case.
      real = last && upper_case_new_file ? UpperCase(component) : component;
    }
    path = JoinPath(path, real);
  }
  return path;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The reason of a failed operation on `path`: a missing entry whose
// directory is missing too is an invalid path, as DOS tells "path not found"
// from "file not found".
FileError Reason(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      if (path.empty() || !IsDirectory(ParentOf(path))) return FileError::InvalidPath;
      return FileError::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return FileError::InvalidPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
      return FileError::AccessDenied;
    default:
      return FileError::Other;
  }
}

void SetError(FileError* error, FileError value) {
  if (error != nullptr) *error = value;
}

bool Fail(FileError* error, int err, const std::string& path) {
  SetError(error, Reason(err, path));
  errno = err;  // the system's reason, for the callers' second message line
  return false;
}

// The directories a search has been through, by device and inode.
using SearchedDirectories = std::vector<std::pair<dev_t, ino_t>>;

// False when `path` is a directory already in `searched`; otherwise notes it
// (if it is a directory) and returns true.
bool FirstVisit(SearchedDirectories& searched, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
  for (const auto& seen : searched) {
    if (seen == id) return false;
  }
  searched.push_back(id);
  return true;
}

// ---- text lines -------------------------------------------------------------

// The next byte of the read-ahead without taking it, refilling it from the
// file; -1 at the end of the file or at a Ctrl-Z.
int PeekTextByte(DosFile& file) {
  if (file.text_end) return -1;
  if (file.text_pos >= file.text_buf.size()) {
    file.text_buf.resize(kTextChunk);
    const int64_t count = ReadFile(file, file.text_buf.data(), kTextChunk);
    file.text_pos = 0;
    if (count <= 0) {
      file.text_buf.clear();
      file.text_end = true;
      return -1;
    }
    file.text_buf.resize(static_cast<std::size_t>(count));
  }
  const char byte = file.text_buf[file.text_pos];
  if (byte == kEndOfText) {
    file.text_end = true;
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

}  // namespace

std::string ResolveDosName(std::string_view dos_name, NameUse use) {
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return ResolveLevels(Cp437ToUtf8(name), use, true);
}

std::string ResolveName(std::string_view linux_name, NameUse use) {
  return ResolveLevels(std::string(linux_name), use, false);
}

bool OpenNamedFile(std::string_view linux_name, DosFile& file, FileError* error) {
  return OpenPathFile(ResolveName(linux_name, NameUse::kRead), file, error);
}

bool OpenFile(std::string_view dos_name, DosFile& file, FileError* error) {
  return OpenPathFile(ResolveDosName(dos_name, NameUse::kRead), file, error);
}

bool OpenPathFile(std::string_view linux_path, DosFile& file, FileError* error) {
  CheckBreak();
  file = DosFile{};
  const std::string path(linux_path);
  // Opened without waiting: a FIFO under the name would otherwise hold the
  // program until someone writes to it. Reads wait as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(error, errno, path);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Fail(error, EISDIR, path);
  }
  file.fd = fd;
  file.path = path;
  SetError(error, FileError::None);
  return true;
}

bool CreateFile(std::string_view dos_name, DosFile& file, FileError* error) {
  CheckBreak();
  file = DosFile{};
  const std::string path = ResolveDosName(dos_name, NameUse::kWrite);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(error, errno, path);
  file.fd = fd;
  file.path = path;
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

void SimulateDiskSpace(int64_t bytes) { simulated_space = bytes; }

bool WriteFile(DosFile& file, const void* data, std::size_t count) {
  CheckBreak();
  const char* bytes = static_cast<const char*>(data);
  bool disk_full = false;
  if (simulated_space >= 0 && static_cast<int64_t>(count) > simulated_space) {
    count = static_cast<std::size_t>(simulated_space);
    disk_full = true;
  }
  if (simulated_space >= 0) simulated_space -= static_cast<int64_t>(count);
  while (count > 0) {
    const ssize_t n = ::write(file.fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  if (disk_full) errno = ENOSPC;
  return !disk_full;
}

bool SeekFile(DosFile& file, int64_t position) {
  CheckBreak();
  file.text_buf.clear();
  file.text_pos = 0;
  file.text_end = false;
  return ::lseek(file.fd, position, SEEK_SET) == position;
}

int64_t FileSize(DosFile& file) {
  CheckBreak();
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return -1;
  return info.st_size;
}

void CloseFile(DosFile& file) {
  CheckBreak();
  if (file.fd >= 0) ::close(file.fd);
  file = DosFile{};
}

bool DeleteFile(std::string_view dos_name, FileError* error) {
  CheckBreak();
  const std::string path = ResolveDosName(dos_name, NameUse::kWrite);
  if (::unlink(path.c_str()) != 0) return Fail(error, errno, path);
  SetError(error, FileError::None);
  return true;
}

bool RenameFile(std::string_view from, std::string_view to, FileError* error) {
  CheckBreak();
  const std::string from_path = ResolveDosName(from, NameUse::kRead);
  const std::string to_path = ResolveDosName(to, NameUse::kWrite);
  if (::rename(from_path.c_str(), to_path.c_str()) != 0) {
    const int err = errno;
    return Fail(error, err, EntryExists(from_path) ? to_path : from_path);
  }
  SetError(error, FileError::None);
  return true;
}

namespace {

bool SamePath(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

bool IsSameFile(std::string_view first, std::string_view second) {
  CheckBreak();
  return SamePath(ResolveDosName(first, NameUse::kRead), ResolveDosName(second, NameUse::kRead));
}

bool IsSameNamedFile(std::string_view first_linux_name, std::string_view second_linux_name) {
  CheckBreak();
  return SamePath(ResolveName(first_linux_name, NameUse::kRead), ResolveName(second_linux_name, NameUse::kRead));
}

bool IsRegularFile(std::string_view dos_name) {
  struct stat info {};
  return ::stat(ResolveDosName(dos_name, NameUse::kRead).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadTextLine(DosFile& file, std::string& line) {
  CheckBreak();
  line.clear();
  if (PeekTextByte(file) < 0) return false;
  for (;;) {
    const int byte = PeekTextByte(file);
    if (byte < 0) return true;  // the last line, without a line end
    ++file.text_pos;
    if (byte == kLineFeed) return true;
    if (byte == kCarriageReturn) {
      if (PeekTextByte(file) == kLineFeed) ++file.text_pos;
      return true;
    }
    if (line.size() < kMaxTextLine) line.push_back(static_cast<char>(byte));
  }
}

std::string SearchPath(std::string_view file_name) {
  CheckBreak();
  if (file_name.empty()) return {};
  if (IsPlainFile(ResolveDosName(file_name, NameUse::kRead))) return std::string(file_name);
  const char* search_path = std::getenv("PATH");
  if (search_path == nullptr) return {};
  // A directory met again (named twice, or reached through a link such as
  // /bin for /usr/bin) holds the same entries: the name was not found there
  // the first time and is not looked for again.
  SearchedDirectories searched;
  FirstVisit(searched, ".");
  const std::string_view directories = search_path;
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string_view::npos) end = directories.size();
    const std::string_view directory = directories.substr(start, end - start);
    start = end + 1;
    if (directory.empty()) continue;  // the current directory, tried first
    const std::string dos_directory = Utf8ToCp437(directory);
    if (!FirstVisit(searched, ResolveDosName(dos_directory, NameUse::kRead))) continue;
    const std::string candidate = JoinPath(dos_directory, file_name);
    if (IsPlainFile(ResolveDosName(candidate, NameUse::kRead))) return candidate;
  }
  return {};
}

}  // namespace miralux::platform
