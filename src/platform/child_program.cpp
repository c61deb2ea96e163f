#include "platform/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/exit_chain.h"

extern char** environ;

namespace miralux::platform {
namespace {

constexpr uint16_t kKilledBySignal = 1 << 8;  // termination kind 1, return code 0

// Waits for the child and fills the outcome from its end.
void AwaitChild(pid_t pid, ChildOutcome& outcome) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.dos_error = DosErrorNumber(errno);
      return;
    }
  }
  outcome.started = true;
  if (WIFEXITED(status)) {
    outcome.exit_code = static_cast<uint16_t>(WEXITSTATUS(status));
  } else {
    outcome.exit_code = kKilledBySignal;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  CheckBreak();  // Ctrl-C reached the child and the program alike
}

// The program may ignore SIGPIPE and SIGXFSZ; a child gets the usual
// behaviour back (an ignored signal would stay ignored across exec).
void DefaultWriteSignals(posix_spawnattr_t& attributes) {
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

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

  posix_spawnattr_t attributes;
  DefaultWriteSignals(attributes);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, interpreter.c_str(), nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    outcome.dos_error = DosErrorNumber(err);
    return outcome;
  }
  AwaitChild(pid, outcome);
  return outcome;
}

ChildOutcome RunProgramFile(const std::vector<std::string>& arguments, std::string& output) {
  CheckBreak();
  ChildOutcome outcome;
  output.clear();
  if (arguments.empty()) {
    outcome.dos_error = kDosErrorFileNotFound;
    return outcome;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    outcome.dos_error = DosErrorNumber(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // The serial port, the picture and every other file stay the program's.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  DefaultWriteSignals(attributes);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipe_ends[1]);
  if (err != 0) {
    ::close(pipe_ends[0]);
    outcome.dos_error = DosErrorNumber(err);
    return outcome;
  }
  // Read to the end, keeping the first part: a child that writes more must
  // not stop on a full pipe.
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = kMaxChildOutput - std::min(kMaxChildOutput, output.size());
    output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(pipe_ends[0]);
  AwaitChild(pid, outcome);
  return outcome;
}

}  // namespace miralux::platform
