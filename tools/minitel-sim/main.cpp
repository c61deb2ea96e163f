// minitel-sim: a virtual Minitel on a pseudo-terminal, for trying the live
// mode without a Minitel and for the integration tests. It writes the device
// path on its first output line and then plays a terminal set to one speed:
// it answers the status probe, obeys the speed command up to its highest
// speed, and records every byte it receives (see sim_log.h for the files).
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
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
