// Running a companion program as a child: an argument vector and no shell,
// in a given directory, standard input from /dev/null, its output read
// through pipes, in a process group of its own so that a time limit stops
// it and everything it started. Running children are listed in a registry,
// which stops them all when the studio ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace miralux::studio {

// The process groups of the children that run, for the end of the studio.
struct ChildRegistry {
  std::mutex mutex;
  std::set<pid_t> groups;
  bool closing = false;  // set by StopAllChildren: no new child starts
};

struct ChildRequest {
  std::vector<std::string> argv;           // argv[0] is the program's path
  std::string directory;                   // where it runs
  std::vector<std::string> environment;    // NAME=value added to (or replacing in) the studio's own
  std::chrono::milliseconds time_limit{60000};
  // Called with each piece of standard output as it comes (may be empty).
  std::function<void(const std::string&)> on_output;
  // The same for standard error.
  std::function<void(const std::string&)> on_error;
  // Asked now and then: true stops the child, its result no longer wanted.
  std::function<bool()> abandoned;
};

struct ChildResult {
  bool started = false;    // false: it could not be started (`error` says why)
  bool timed_out = false;  // stopped at the time limit
  bool stopped = false;    // stopped because the studio ends
  bool abandoned = false;  // stopped because its result is no longer wanted
  int exit_status = -1;    // its exit status; -1 when it ended on a signal
  std::string out;         // standard output, as written
  std::string err;         // standard error
  std::string error;
};

ChildResult RunChild(const ChildRequest& request, ChildRegistry& registry);

// Kills every running child's process group and refuses new ones.
void StopAllChildren(ChildRegistry& registry);

}  // namespace miralux::studio
