// Starts the built studio for a test on a free loopback port, with its
// working files under a scratch TMPDIR, and reads the address it prints;
// stops it with SIGTERM when destroyed. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace miralux::testing {

struct StudioLaunch {
  std::string program = MIRALUX_STUDIO_BINARY;
  std::vector<std::string> arguments;  // after --port 0
  std::vector<std::string> env;        // extra NAME=value entries
  int processors = 0;                  // > 0: the studio may run on this many processors only
};

class StudioProcess {
 public:
  explicit StudioProcess(const StudioLaunch& launch = {});
  ~StudioProcess();
  StudioProcess(const StudioProcess&) = delete;
  StudioProcess& operator=(const StudioProcess&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::string& line() const { return line_; }  // what it printed on start
  // The scratch TMPDIR, where its working directory lives.
  const ScratchDir& tmpdir() const { return tmpdir_; }
  // The conversion directories it holds now, and the pictures' ("picture").
  std::vector<std::string> ConversionDirectories(const std::string& kind = "run") const;

  // Sends SIGTERM and waits; the exit status, -1 when it had to be killed.
  int Stop();

 private:
  void Launch(const StudioLaunch& launch);

  ScratchDir tmpdir_;
  pid_t pid_ = -1;
  int status_ = -1;
  int port_ = 0;
  std::string token_;
  std::string line_;
};

}  // namespace miralux::testing
