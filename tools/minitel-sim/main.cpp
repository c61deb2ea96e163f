// minitel-sim: a virtual Minitel on a pseudo-terminal, for trying the live
// mode without a Minitel and for the integration tests. It writes the device
// path on its first output line and then plays a terminal set to one speed:
// it answers the status probe, obeys the speed command up to its highest
// speed, and records every byte it receives (see sim_log.h for the files).
#include <signal.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "minitel-sim/pty_line.h"
#include "minitel-sim/session.h"
#include "minitel-sim/sim_log.h"
#include "minitel-sim/sim_options.h"
#include "platform/exit_chain.h"
#include "platform/program_info.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;      // no pseudo-terminal or a file that cannot be created
constexpr int kStatusBadOption = 2;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "minitel-sim: %s\n", message.c_str());
  return status;
}

// Signals that end the terminal arrive on a descriptor the session polls,
// so that nothing is cut off in the middle of a write.
int OpenSignalFd() {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &ending, nullptr) != 0) return -1;
  return signalfd(-1, &ending, SFD_CLOEXEC);
}

bool SignalWaiting(int signal_fd) {
  pollfd entry{signal_fd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

// The URL a program connects to, for a listener that listens at `port`.
std::string ConnectingUrl(const miralux::platform::LinkName& listener, uint16_t port) {
  using miralux::platform::LinkKind;
  miralux::platform::LinkName connecting = listener;
  connecting.kind = listener.kind == LinkKind::kTcpListen ? LinkKind::kTcp : LinkKind::kWebSocket;
  return miralux::platform::LinkNameWithPort(connecting, port);
}

// The terminal on a network link: a listener serves one connection after
// another, on the same port, until a signal (or, with exit-on-close, the end
// of the first); a connecting terminal tries for a while, then serves its
// one connection. The first line written is the URL to connect to, or the
// one connected to.
bool ServeNetwork(miralux::minitel_sim::Session& session, int signal_fd, std::string& error) {
  using namespace miralux::minitel_sim;
  namespace platform = miralux::platform;
  constexpr auto kConnectingTime = std::chrono::seconds(60);
  constexpr auto kRetry = std::chrono::milliseconds(100);
  platform::LinkName name = session.options.network;
  const bool listener = platform::IsListener(name);
  bool told = false;
  if (!listener) {
    std::printf("%s\n", name.text.c_str());
    std::fflush(stdout);
    told = true;
  }
  StartSession(session);
  const auto connecting_until = std::chrono::steady_clock::now() + kConnectingTime;
  for (;;) {
    platform::NetworkOptions options;
    options.listen_time = std::chrono::milliseconds(0);  // for ever
    options.give_up = [signal_fd] { return SignalWaiting(signal_fd); };
    options.listening = [&](const std::string&) {
      if (told) return;
      told = true;
      std::printf("%s\n", ConnectingUrl(name, session.network->ListeningPort()).c_str());
      std::fflush(stdout);
    };
    session.network = std::make_unique<platform::NetworkConnection>(name, options);
    std::string why;
    if (!session.network->Open(why)) {
      session.network.reset();
      if (SignalWaiting(signal_fd)) return true;
      if (listener || std::chrono::steady_clock::now() >= connecting_until) {
        error = name.text + ": " + why;
        return false;
      }
      std::this_thread::sleep_for(kRetry);
      continue;
    }
    // The next connections come to the same port.
    if (listener && name.port == 0) name.port = session.network->ListeningPort();
    JournalLine(session.log, "open");
    session.hung_up = false;
    session.last_input = Clock::now();
    const SessionEnd end = RunSession(session, signal_fd);
    session.network->Close();
    session.network.reset();
    if (end != SessionEnd::kClosed || !listener || session.options.exit_on_close) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace miralux::minitel_sim;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Session session;
  std::string error;
  if (!ParseSimOptions(arguments, session.options, error)) return Fail(kStatusBadOption, error);
  // A journal or record on a closed pipe, or past a file-size limit, fails
  // its writes rather than killing the terminal.
  miralux::platform::IgnoreWriteSignals();
  if (session.options.help || session.options.version) {
    if (session.options.help) {
      std::fputs(kSimUsage, stdout);
    } else {
      std::printf("minitel-sim %s\n", miralux::platform::kProgramVersion);
    }
    return kStatusDone;
  }
  const int signal_fd = OpenSignalFd();
  if (signal_fd < 0) return Fail(kStatusFailed, "cannot watch for signals");
  if (!OpenSimLog(session.options.record_path, session.options.journal_path, session.log, error)) {
    return Fail(kStatusFailed, error);
  }
  if (miralux::platform::IsNetworkLink(session.options.network)) {
    const bool served = ServeNetwork(session, signal_fd, error);
    CloseSimLog(session.log);
    close(signal_fd);
    return served ? kStatusDone : Fail(kStatusFailed, error);
  }
  if (!OpenPtyLine(session.options.speed->line_speed, session.line, error)) {
    CloseSimLog(session.log);
    return Fail(kStatusFailed, error);
  }
  std::printf("%s\n", session.line.device.c_str());
  std::fflush(stdout);
  StartSession(session);
  RunSession(session, signal_fd);
  ClosePtyLine(session.line);
  CloseSimLog(session.log);
  close(signal_fd);
  return kStatusDone;
}
