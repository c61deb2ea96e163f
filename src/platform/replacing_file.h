// A file that replaces another only once it is complete: it is written under
// a temporary name in the directory of the file it stands for, and renamed
// over that file by CommitReplacement. Until then the old file (when there
// is one) is untouched; a failed write, a failed commit, an abandoned file
// and a program that ends before the commit (a break, a fatal message) leave
// no temporary file behind. Only a regular file (or a symbolic link to one)
// is ever replaced: a directory, a device, a FIFO or a socket under the
// target's name is refused and left as it is. A symbolic link is followed
// to its file, except where another user may have put it (a link of a
// shared directory such as /tmp that belongs neither to this user nor to the
// directory's owner, or a dangling link there).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"

namespace miralux::platform {

// One file being written. Plain record: BeginReplacement fills it, and
// CommitReplacement or AbandonReplacement ends it.
struct ReplacingFile {
  DosFile file;                // the temporary file, open for writing
  std::string target;          // the Linux path the file gets at the commit
  std::string temporary;       // the Linux path it is written under
  bool failed = false;         // a write failed: the commit will refuse
  ExitHookId exit_hook = 0;    // removes the temporary file if the program ends first
  // Why the first step that failed did (begin, a write, the flush or the
  // rename): its errno, or kNotRegularFile; 0 while nothing failed.
  int error_number = 0;
};

// The reason of a target that exists and is not a regular file (a device, a
// FIFO, a socket); a directory gives EISDIR.
inline constexpr int kNotRegularFile = -1;

// The reason in words, for a diagnostic line ("No space left on device",
// "not a regular file").
std::string ReplacementFailure(int error_number);

// Starts writing the file that DOS name `dos_name` stands for (its real name
// when it exists, else the upper-case name, as CreateFile would). Fails as
// CreateFile would (missing directory, a directory or a read-only file under
// that name, no right to write in the directory), with nothing created; an
// existing target that is not a regular file is refused too (AccessDenied).
// On a failure the record's error_number tells why.
bool BeginReplacement(std::string_view dos_name, ReplacingFile& file, FileError* error = nullptr);

// The same for a file named by a Linux name as the user gave it (found as
// ResolveName finds a file to write).
bool BeginNamedReplacement(std::string_view linux_name, ReplacingFile& file, FileError* error = nullptr);

// The same for a file named by its Linux path, as the companion programs
// name their outputs: the path is used as it is, without DOS name rules.
bool BeginPathReplacement(std::string_view linux_path, ReplacingFile& file, FileError* error = nullptr);

// True when a replacement of the DOS name could take its place: nothing
// exists under that name, or a regular file (links followed) does.
bool IsReplaceable(std::string_view dos_name);

// The same for a Linux name, and for a Linux path used as it is.
bool IsReplaceableName(std::string_view linux_name);
bool IsReplaceablePath(std::string_view linux_path);

// A log written as it goes, read by others while it grows (a journal, a
// record of bytes), which cannot wait for a commit: opened for writing from
// its start, under the same rule as a replacement, a name taken by anything
// but a regular file (links followed) being refused and left as it is.
// Returns the descriptor, or -1 with the reason in `error_number` (an errno
// value or kNotRegularFile).
int OpenLogFile(std::string_view linux_path, int& error_number);

// Appends bytes; false (and the file marked failed) when they could not all
// be written. Once a write failed, later writes write nothing.
bool WriteReplacement(ReplacingFile& file, const void* data, std::size_t count);

// Puts the complete file in place of the old one: flushes it to the disk,
// closes it and renames it over the target, keeping an old file's
// permissions. False when a write had failed or any of these steps fails;
// the temporary file is then removed and the old file is left as it was.
bool CommitReplacement(ReplacingFile& file);

// Puts two files in place as one pair (a page and the definitions it goes
// with): both are flushed first, and when either cannot be, neither is
// renamed; when the second rename fails, the first file's old content is
// put back. False when the pair could not be put in place: the old files
// are then as they were, no temporary file is left, and the record that
// failed holds its error_number.
bool CommitReplacementPair(ReplacingFile& first, ReplacingFile& second);

// The whole of a new file at `linux_path`, made in memory beforehand: begun,
// written and committed as above. False with the reason in `error_number`
// (an errno value or kNotRegularFile; never 0 on a failure).
bool ReplacePathWith(std::string_view linux_path, std::string_view bytes, int& error_number);

// Gives the file up: closes and removes the temporary file; the old one is
// left as it was.
void AbandonReplacement(ReplacingFile& file);

}  // namespace miralux::platform
