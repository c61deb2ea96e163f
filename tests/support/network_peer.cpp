#include "support/network_peer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace miralux::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPython = "/usr/bin/python3";
constexpr auto kStep = std::chrono::milliseconds(5);

std::string Script() {
  return (std::filesystem::path(__FILE__).parent_path() / "network_peer.py").string();
}

}  // namespace

bool HavePythonWebsockets() {
  return std::filesystem::exists(kPython) &&
         std::system("/usr/bin/python3 -c 'import websockets' 2>/dev/null") == 0;
}

uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

NetworkPeer::NetworkPeer(const std::vector<std::string>& args) {
  std::vector<std::string> all = {kPython, Script(), "--record", files_.File("record")};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string journal = files_.File("journal");
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(126);
    if (freopen(journal.c_str(), "w", stdout) == nullptr) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "network peer: cannot fork";
    return;
  }
  bool listening = false;
  for (const std::string& a : args) listening = listening || a == "--listen";
  if (!listening) return;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (port_ == 0 && Clock::now() < deadline) {
    for (const std::string& line : Journal()) {
      if (line.starts_with("port ")) port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
    }
    std::this_thread::sleep_for(kStep);
  }
  if (port_ == 0) ADD_FAILURE() << "the network peer did not listen: " << files_.Read("journal");
}

NetworkPeer::~NetworkPeer() {
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string NetworkPeer::Received() const { return files_.Exists("record") ? files_.Read("record") : ""; }

std::vector<std::string> NetworkPeer::Journal() const {
  std::vector<std::string> lines;
  if (!files_.Exists("journal")) return lines;
  std::istringstream text(files_.Read("journal"));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

bool NetworkPeer::HasLine(const std::string& line) const {
  for (const std::string& each : Journal()) {
    if (each == line) return true;
  }
  return false;
}

bool NetworkPeer::WaitLine(const std::string& line, int timeout_ms) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!HasLine(line)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStep);
  }
  return true;
}

int NetworkPeer::Finish(int timeout_ms) {
  if (pid_ <= 0) return -1;
  if (finished_) return status_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int wstatus = 0;
  while (waitpid(pid_, &wstatus, WNOHANG) != pid_) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      wstatus = -1;
      break;
    }
    std::this_thread::sleep_for(kStep);
  }
  finished_ = true;
  status_ = wstatus != -1 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return status_;
}

}  // namespace miralux::testing
