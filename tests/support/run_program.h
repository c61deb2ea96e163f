// Runs the built program as a user would, in a scratch directory, and keeps
// what it wrote. Every run is checked: the test fails when the program's
// exit status is not the one expected, when a sanitizer reports a fault in
// it, or when it writes on standard error what the test does not expect.
#pragma once

#include <string>
#include <vector>

namespace miralux::testing {

struct ProgramResult {
  std::string out;  // standard output, bytes as written (UTF-8)
  std::string err;  // standard error
  int status = -1;  // exit status, -1 when killed
  long signal_to_end_ms = -1;  // from the signal of signal_after_ms to the program's end
};

// An expect_err pattern that takes any text, for tests that compare standard
// error themselves.
inline constexpr const char* kAnyText = "[\\s\\S]*";

struct RunOptions {
  std::string cwd;                     // working directory; empty: the current one
  std::string stdin_text;              // fed to standard input, then end of input
  std::vector<std::string> env;        // extra NAME=value entries
  bool progress_always = true;         // MIRALUX_PROGRESS=always: the progress texts as a
                                       // terminal gets them, although the output is a pipe;
                                       // false: the variable unset (before `env` applies)
  int signal_after_ms = 0;             // > 0: input stays open and this signal comes then
  int signal = 2;                      // SIGINT
  std::string program = BuiltProgram();  // what to run
  static std::string BuiltProgram();
  int expect_status = 0;               // the exit status the run must end with (-1: killed)
  std::string expect_err;              // ECMAScript pattern the whole of standard error must
                                       // match; empty: nothing may be written there
  long file_size_limit = -1;           // >= 0: no file may grow beyond this many bytes (a full disk);
                                       // a write beyond raises SIGXFSZ, as under the shell's ulimit -f
  bool stdout_closed = false;          // standard output is a pipe nobody reads (`miralux X | true`)
};

ProgramResult RunMiralux(const std::vector<std::string>& args, const RunOptions& options = {});

class ScratchDir;
// Options for a run in `dir`, with `input` on standard input.
RunOptions InDir(const ScratchDir& dir, const std::string& input = "");

// A fresh empty directory, removed with everything in it when destroyed.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace miralux::testing
