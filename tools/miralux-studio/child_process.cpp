#include "miralux-studio/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace miralux::studio {
namespace {

using Clock = std::chrono::steady_clock;
constexpr long kPollMs = 100;  // how often a time limit and an abandon are looked at

// The studio's environment with the request's entries in place of those of
// the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& own : added) replaced = replaced || own.rfind(name, 0) == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what a pipe holds; false at its end.
bool Drain(int fd, std::string& into, std::string* piece) {
  char buffer[8192];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    if (piece != nullptr) piece->assign(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

ChildResult RunChild(const ChildRequest& request, ChildRegistry& registry) {
  ChildResult result;
  std::vector<std::string> argv = request.argv;
  std::vector<std::string> environment = ChildEnvironment(request.environment);
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> environment_pointers = Pointers(environment);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = -1;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (!registry.closing) {
      pid = fork();
      if (pid == 0) {
        // In the child only async-signal-safe calls until exec.
        setpgid(0, 0);
        const int null_input = open("/dev/null", O_RDONLY);
        if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(out_pipe[1], 1) < 0 ||
            dup2(err_pipe[1], 2) < 0 || chdir(request.directory.c_str()) != 0) {
          _exit(127);
        }
        close_range(3, ~0U, 0);  // the studio's sockets and files stay with it
        // The child starts as from a shell: no signal blocked, SIGPIPE as
        // the system sets it (the studio ignores it for itself).
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(argv_pointers[0], argv_pointers.data(), environment_pointers.data());
        _exit(127);
      }
      if (pid > 0) {
        setpgid(pid, pid);  // also here, so that the group exists before any kill
        registry.groups.insert(pid);
      }
    }
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid <= 0) {
    result.error = pid < 0 ? std::strerror(errno) : "the studio is closing";
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  result.started = true;
  const Clock::time_point deadline = Clock::now() + request.time_limit;
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    if (request.abandoned && request.abandoned()) {
      result.abandoned = true;
      kill(-pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(std::min<long>(left.count(), kPollMs)));
    if (ready < 0 && errno != EINTR) break;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::string piece;
      out_open = Drain(out_pipe[0], result.out, &piece);
      if (!piece.empty() && request.on_output) request.on_output(piece);
    }
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::string piece;
      err_open = Drain(err_pipe[0], result.err, &piece);
      if (!piece.empty() && request.on_error) request.on_error(piece);
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // What a stopped child started goes with it.
  if (result.timed_out || result.abandoned) kill(-pid, SIGKILL);
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.groups.erase(pid);
    result.stopped = registry.closing && !WIFEXITED(status);
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

void StopAllChildren(ChildRegistry& registry) {
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.closing = true;
  for (pid_t group : registry.groups) kill(-group, SIGKILL);
}

}  // namespace miralux::studio
