#include "support/minitel_sim.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace miralux::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartTimeoutMs = 10000;  // for the device line, under sanitizers too
constexpr int kStopTimeoutMs = 3000;
constexpr std::chrono::milliseconds kPollStep{5};

bool IsByteEvent(const std::string& kind) {
  return kind == "heard" || kind == "garbage" || kind == "sent" || kind == "lost" ||
         kind == "withheld";
}

SimEvent ParseJournalLine(const std::string& line) {
  SimEvent event;
  std::istringstream words(line);
  words >> event.kind;
  if (IsByteEvent(event.kind)) {
    words >> event.baud;
    std::string hex;
    while (words >> hex) event.bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
  } else if (event.kind == "speed") {
    words >> event.baud;
  } else {
    event.kind = line;
  }
  return event;
}

}  // namespace

std::string MinitelSimOptions::SimProgram() {
  return (std::filesystem::path(MIRALUX_BINARY).parent_path() / "minitel-sim").string();
}

MinitelSim::MinitelSim(const MinitelSimOptions& options) {
  std::vector<std::string> args = {
      options.program,
      "--speed=" + std::to_string(options.speed),
      "--highest=" + std::to_string(options.highest),
      "--reply-delay=" + std::to_string(options.reply_delay_ms),
      "--idle-exit=" + std::to_string(options.idle_exit_s),
      "--record=" + files_.File("record"),
      "--journal=" + files_.File("journal"),
  };
  if (options.silent) args.push_back("--silent");
  args.insert(args.end(), options.network.begin(), options.network.end());
  if (options.exit_on_close) args.push_back("--exit-on-close");
  if (!options.screen_path.empty()) args.push_back("--screen=" + options.screen_path);

  std::vector<char*> argv;  // built before the fork: the child only execs
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  if (pipe(out_pipe) != 0) {
    ADD_FAILURE() << "minitel-sim: no pipe";
    return;
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The terminal ends with the test program, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(126);
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  if (pid_ < 0) {
    close(out_pipe[0]);
    ADD_FAILURE() << "minitel-sim: cannot fork";
    return;
  }
  // The first line is the device.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd entry{out_pipe[0], POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  const std::size_t end = line.find('\n');
  if (end == std::string::npos || end == 0) {
    ADD_FAILURE() << "minitel-sim did not give its device (" << options.program << ")";
    Stop();
    return;
  }
  device_ = line.substr(0, end);
}

MinitelSim::~MinitelSim() { Stop(); }

std::string MinitelSim::ComEntry(int com) const {
  return "MIRALUX_COM" + std::to_string(com) + "=" + device_;
}

std::string MinitelSim::Received() const { return files_.Read("record"); }

std::string MinitelSim::JournalText() const { return files_.Read("journal"); }

std::vector<SimEvent> MinitelSim::Journal() const {
  std::vector<SimEvent> events;
  std::istringstream lines(JournalText());
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) events.push_back(ParseJournalLine(line));
  }
  return events;
}

std::string MinitelSim::BytesOf(const std::string& kind, int32_t baud) const {
  std::string bytes;
  for (const SimEvent& event : Journal()) {
    if (event.kind == kind && (baud == 0 || event.baud == baud)) bytes += event.bytes;
  }
  return bytes;
}

bool MinitelSim::HasJournalLine(const std::string& line) const {
  std::istringstream lines(JournalText());
  std::string each;
  while (std::getline(lines, each)) {
    if (each == line) return true;
  }
  return false;
}

bool MinitelSim::WaitUntil(const std::function<bool()>& condition, int timeout_ms) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

bool MinitelSim::WaitReceived(std::size_t count, int timeout_ms) const {
  return WaitUntil([&] { return Received().size() >= count; }, timeout_ms);
}

bool MinitelSim::WaitExit(int timeout_ms) {
  if (pid_ <= 0 || ended_) return ended_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wstatus = 0;
    const pid_t done = waitpid(pid_, &wstatus, WNOHANG);
    if (done == pid_ || done < 0) {
      ended_ = true;
      status_ = done == pid_ && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

void MinitelSim::Pause() {
  if (pid_ > 0 && !ended_) kill(pid_, SIGSTOP);
}

void MinitelSim::Resume() {
  if (pid_ > 0 && !ended_) kill(pid_, SIGCONT);
}

int MinitelSim::Stop() {
  Resume();  // a frozen terminal could not end
  if (pid_ <= 0) return -1;
  if (!ended_) {
    kill(pid_, SIGTERM);
    if (!WaitExit(kStopTimeoutMs)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      status_ = -1;
    }
  }
  return status_;
}

}  // namespace miralux::testing
