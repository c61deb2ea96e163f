#include "platform/child_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/exit_chain.h"

extern char** environ;

namespace miralux::platform {
namespace {

constexpr uint16_t kKilledBySignal = 1 << 8;  // termination kind 1, return code 0

}  // namespace

ChildOutcome RunCommandInterpreter(std::string_view command) {
  CheckBreak();
  ChildOutcome outcome;
  // The variable's value is a Linux name: taken as the system gives it.
  const char* comspec = std::getenv("COMSPEC");
  std::string interpreter = comspec != nullptr ? comspec : "";
  if (interpreter.empty()) interpreter = kDefaultInterpreter;
  const std::string utf8_command = Cp437ToUtf8(command);
  std::string dash_c = "-c";
  char* argv[] = {interpreter.data(), dash_c.data(), const_cast<char*>(utf8_command.c_str()), nullptr};

  // The program may ignore SIGPIPE and SIGXFSZ; the child gets the usual
  // behaviour back (an ignored signal would stay ignored across exec).
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, interpreter.c_str(), nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    outcome.dos_error = DosErrorNumber(err);
    return outcome;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.dos_error = DosErrorNumber(errno);
      return outcome;
    }
  }
  outcome.started = true;
  if (WIFEXITED(status)) {
    outcome.exit_code = static_cast<uint16_t>(WEXITSTATUS(status));
  } else {
    outcome.exit_code = kKilledBySignal;
  }
  CheckBreak();  // Ctrl-C reached the child and the program alike
  return outcome;
}

}  // namespace miralux::platform
