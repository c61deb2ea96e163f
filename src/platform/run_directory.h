// A private directory for one run's working files (the photo mode's picture
// and JPEG, a prepared picture): made on first use with mkdtemp (mode 0700,
// under $TMPDIR, else /tmp), and removed with everything in it at the end of
// the run, however the run ends (the exit chain removes it after a break or
// a fatal message).
#pragma once

#include <string>

#include "platform/exit_chain.h"

namespace miralux::platform {

// Plain record owned by the run; empty until the directory is made.
struct RunDirectory {
  std::string path;          // the directory's Linux path, without a final "/"
  ExitHookId exit_hook = 0;  // removes the directory if the program ends first
};

// Makes the directory when it is not made yet. False (errno set) when it
// cannot be made; the record then stays empty.
bool MakeRunDirectory(RunDirectory& directory);

// The Linux path of `name` inside the directory (made when needed); empty
// when the directory cannot be made.
std::string RunDirectoryFile(RunDirectory& directory, const std::string& name);

// Removes the directory and everything in it; the record becomes empty.
// Nothing happens when it was never made.
void RemoveRunDirectory(RunDirectory& directory);

}  // namespace miralux::platform
