// File services under DOS names, and under the Linux names users give, on a
// Linux file system: "\" stands for "/" in a DOS name; a name stands for the
// entry of that name, else for the one entry that differs only in case, else
// (to read it) for the one entry whose 8.3 form it has, level by level; an
// output is never a look-alike: it is the file of that name or a new one,
// which gets the upper-case name the program gives it (a Linux name keeps
// its own). Failures carry a reason the callers can tell apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace miralux::platform {

enum class FileError : uint8_t {
  None = 0,
  NotFound = 1,      // no such file (its directory exists)
  InvalidPath = 2,   // invalid name, or a directory of the path is missing
  AccessDenied = 3,  // permission refused, or the name is a directory
  Other = 4,
};

// An open file. Plain record: CloseFile releases it.
struct DosFile {
  int fd = -1;
  std::string path;            // the Linux path it was opened under
  std::vector<char> text_buf;  // read-ahead of ReadTextLine
  std::size_t text_pos = 0;
  bool text_end = false;       // end of file or Ctrl-Z met by ReadTextLine
};

// What a name is looked up for: a file to read may be found by its 8.3
// look-alike; a file to write, create, rename onto or delete never is.
enum class NameUse : uint8_t { kRead, kWrite };

// Longest text line ReadTextLine hands back, in characters.
constexpr std::size_t kMaxTextLine = 255;

// Every name below is a DOS name in code page 437 unless it is called a
// Linux name (UTF-8, as the user gave it); the services turn it into a Linux
// path with ResolveDosName or ResolveName. Each service checks for a break
// first. After a failed service, errno holds the system's reason.

// Opens an existing file for reading. A directory is refused (AccessDenied).
bool OpenFile(std::string_view dos_name, DosFile& file, FileError* error = nullptr);

// The same for a file named by a Linux name, under the same rules.
bool OpenNamedFile(std::string_view linux_name, DosFile& file, FileError* error = nullptr);

// The same for a file named by its Linux path (a working file of the run).
bool OpenPathFile(std::string_view linux_path, DosFile& file, FileError* error = nullptr);

// Creates a file for writing, replacing an existing one under its real name.
bool CreateFile(std::string_view dos_name, DosFile& file, FileError* error = nullptr);

// Reads up to `count` bytes; returns the number read (0 at the end), -1 on an error.
int64_t ReadFile(DosFile& file, void* buffer, std::size_t count);

// Writes all bytes; false on an error.
bool WriteFile(DosFile& file, const void* data, std::size_t count);

// For tests: from now on the disk takes only `bytes` more bytes, and writes
// beyond them fail as on a full disk (what fits is written). A negative
// value gives the disk its real space back.
void SimulateDiskSpace(int64_t bytes);

// Moves to an absolute byte position (and drops the read-ahead of ReadTextLine).
bool SeekFile(DosFile& file, int64_t position);

// The file's size in bytes, -1 on an error.
int64_t FileSize(DosFile& file);

void CloseFile(DosFile& file);

// Deletes an existing file.
bool DeleteFile(std::string_view dos_name, FileError* error = nullptr);

// Renames (replacing an existing target, which keeps its real name; a new
// target gets the upper-case name given).
bool RenameFile(std::string_view from, std::string_view to, FileError* error = nullptr);

// True when both DOS names stand for existing entries that are one and the
// same file, whatever names or links they are reached by.
bool IsSameFile(std::string_view first, std::string_view second);

// The same for two Linux names.
bool IsSameNamedFile(std::string_view first_linux_name, std::string_view second_linux_name);

// True when the DOS name stands for an existing regular file (links
// followed): not a directory, a device, a FIFO or a socket.
bool IsRegularFile(std::string_view dos_name);

// Reads one text line of at most kMaxTextLine characters (a longer line is
// cut, the rest of it skipped). Lines end at LF, CR LF or a lone CR; a Ctrl-Z
// byte ends the file. Returns false at the end of the file.
bool ReadTextLine(DosFile& file, std::string& line);

// Searches a file name in the current directory, then in each directory of
// PATH (split at ":"); returns the DOS name it was found under (the PATH
// directory, "/" and the file name), or an empty string.
std::string SearchPath(std::string_view file_name);

// The Linux path of a DOS name: the existing entry it stands for, level by
// level, for the use given, else the path a new file of that name would get
// (its last component in upper case). Where two entries match alike at one
// level (two that differ only in case, two 8.3 look-alikes), neither is
// taken: the name stands for a new file.
std::string ResolveDosName(std::string_view dos_name, NameUse use);

// The same for a Linux name: a new file keeps the name as given.
std::string ResolveName(std::string_view linux_name, NameUse use);

}  // namespace miralux::platform
