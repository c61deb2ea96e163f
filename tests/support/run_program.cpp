#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace miralux::testing {

namespace {

// The texts with which the address and undefined-behaviour sanitizers begin
// their reports.
constexpr const char* kSanitizerMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                           "runtime error:", "WARNING: AddressSanitizer"};

std::string Described(const RunOptions& options, const std::vector<std::string>& args) {
  std::string line = options.program;
  for (const std::string& a : args) line += " " + a;
  return line;
}

// Fails the calling test when the run did not end as expected.
void CheckRun(const ProgramResult& result, const RunOptions& options, const std::vector<std::string>& args) {
  for (const char* mark : kSanitizerMarks) {
    if (result.err.find(mark) != std::string::npos) {
      ADD_FAILURE() << "sanitizer report from " << Described(options, args) << ":\n" << result.err;
      return;
    }
  }
  const bool err_expected = options.expect_err.empty()
                                ? result.err.empty()
                                : std::regex_match(result.err, std::regex(options.expect_err));
  EXPECT_TRUE(err_expected) << "standard error of " << Described(options, args) << ":\n" << result.err;
  EXPECT_EQ(result.status, options.expect_status) << "exit status of " << Described(options, args)
                                                  << "\nstandard output:\n" << result.out;
}

}  // namespace

std::string RunOptions::BuiltProgram() { return MIRALUX_BINARY; }

ProgramResult RunMiralux(const std::vector<std::string>& args, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.progress_always) {
      setenv("MIRALUX_PROGRESS", "always", 1);
    } else {
      unsetenv("MIRALUX_PROGRESS");
    }
    for (const std::string& entry : options.env) putenv(strdup(entry.c_str()));
    // The signals a program meets on its own: it is up to the program to
    // ignore them (the test program may have).
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (options.stdout_closed) {
      int closed[2];
      if (pipe(closed) != 0) _exit(126);
      close(closed[0]);
      dup2(closed[1], 1);
      close(closed[1]);
    }
    if (options.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(options.program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Small inputs fit in the pipe; then end of input.
  if (!options.stdin_text.empty()) {
    [[maybe_unused]] ssize_t n = write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
  }
  if (options.signal_after_ms <= 0) close(in_pipe[1]);
  ProgramResult result;
  const auto started = std::chrono::steady_clock::now();
  auto signalled_at = started;
  bool signal_sent = false;
  bool signalled = options.signal_after_ms <= 0;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    int timeout = -1;
    if (!signalled) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started).count();
      timeout = static_cast<int>(std::max<long>(0, options.signal_after_ms - elapsed));
      if (timeout == 0) {
        kill(pid, options.signal);
        signalled_at = std::chrono::steady_clock::now();
        signalled = signal_sent = true;
        timeout = -1;
      }
    }
    const int ready = poll(fds, 2, timeout);
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (options.signal_after_ms > 0) close(in_pipe[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (signal_sent) {
    result.signal_to_end_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - signalled_at).count();
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  CheckRun(result, options, args);
  return result;
}

RunOptions InDir(const ScratchDir& dir, const std::string& input) {
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_text = input;
  return options;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "miralux-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
  std::ofstream out(File(name), std::ios::binary);
  out << bytes;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

bool ScratchDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

}  // namespace miralux::testing
