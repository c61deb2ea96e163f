#include "studio/studio_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

extern char** environ;

namespace miralux::testing {
namespace {

constexpr int kStartTimeoutMs = 20000;  // under sanitizers, on a loaded machine
constexpr int kStopTimeoutMs = 15000;

}  // namespace

StudioProcess::StudioProcess(const StudioLaunch& launch) { Launch(launch); }

void StudioProcess::Launch(const StudioLaunch& launch) {
  std::vector<std::string> args = {launch.program, "--port", "0"};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  // The test's environment, the launch's entries in place of those of the same name.
  std::vector<std::string> added = {"TMPDIR=" + tmpdir_.path()};
  added.insert(added.end(), launch.env.begin(), launch.env.end());
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    if (std::none_of(added.begin(), added.end(), [&](const std::string& own) { return own.rfind(name, 0) == 0; })) {
      env.push_back(text);
    }
  }
  env.insert(env.end(), added.begin(), added.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  pid_ = fork();
  if (pid_ == 0) {
    if (launch.processors > 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu = 0; cpu < launch.processors; ++cpu) CPU_SET(cpu, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    const int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    dup2(out[1], 1);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  ASSERT_GT(pid_, 0);
  // The one line it prints on start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (line_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    line_.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  std::smatch match;
  const std::regex address(R"(http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]{32}))");
  ASSERT_TRUE(std::regex_search(line_, match, address)) << "the studio printed: " << line_;
  port_ = std::stoi(match[1]);
  token_ = match[2];
}

StudioProcess::~StudioProcess() { Stop(); }

std::vector<std::string> StudioProcess::ConversionDirectories(const std::string& kind) const {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& root : std::filesystem::directory_iterator(tmpdir_.path(), error)) {
    for (const auto& entry : std::filesystem::directory_iterator(root.path(), error)) {
      if (entry.is_directory() && entry.path().filename().string().rfind(kind + "-", 0) == 0) {
        found.push_back(entry.path().string());
      }
    }
  }
  return found;
}

int StudioProcess::Stop() {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    status_ = -1;
  } else {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_ = -1;
  return status_;
}

}  // namespace miralux::testing
