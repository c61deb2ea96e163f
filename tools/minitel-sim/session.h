// One run of the virtual Minitel: it listens on its line, records what comes,
// reads the codes that come at its own speed and acts on them (after the
// reply delay, if one is set), until it is told to stop.
#pragma once

#include <chrono>
#include <deque>
#include <memory>

#include "minitel-sim/protocol.h"
#include "minitel-sim/pty_line.h"
#include "minitel-sim/sim_log.h"
#include "minitel-sim/sim_options.h"
#include "minitel-sim/terminal.h"
#include "platform/network_connection.h"
#include "viewer/videotex_decoder.h"

namespace miralux::minitel_sim {

using Clock = std::chrono::steady_clock;

struct PendingCommand {
  Clock::time_point due;  // when the terminal acts on it
  Command command;
};

struct Session {
  SimOptions options;
  PtyLine line;
  // The network link instead of the pseudo-terminal, while one is made: it
  // has no line speed, so everything that comes is heard at the terminal's.
  std::unique_ptr<platform::NetworkConnection> network;
  SimLog log;
  TerminalState terminal;
  ProtocolReader reader;
  viewer::MinitelTerminal screen;      // what the terminal shows of the codes it read
  std::deque<PendingCommand> pending;  // commands heard, in order, not yet acted on
  bool hung_up = false;                // no one holds the line's slave open
  Clock::time_point last_input;        // when bytes last came (or the session began)
};

// Prepares the terminal from the options; the line and the log must be open.
// With --screen, the screen is written as a PNG each time the line closes
// (journal "screen FILE", or "screen not written: REASON").
void StartSession(Session& session);

enum class SessionEnd : uint8_t { kSignal, kIdle, kClosed };

// Serves the line until a signal is readable on `signal_fd`, no byte has come
// for the idle time (when one is set and nothing is pending), or the other
// side closes the line: with exit-on-close, or on a network link, whose next
// connection is another session.
SessionEnd RunSession(Session& session, int signal_fd);

}  // namespace miralux::minitel_sim
