#include "minitel-sim/session.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/replacing_file.h"
#include "viewer/png_writer.h"
#include "viewer/screen_image.h"

namespace miralux::minitel_sim {

namespace {

// How often a closed line is looked at again: a pseudo-terminal whose slave
// is closed reports a hang-up at every poll, so it cannot be waited on.
constexpr std::chrono::milliseconds kClosedLinePoll{10};

void Reply(Session& session, const std::string& reply) {
  const int32_t speed = session.terminal.speed->baud;
  if (session.options.silent) {
    JournalBytes(session.log, "withheld", speed, reply);
    return;
  }
  if (session.network != nullptr) {
    if (session.hung_up || session.network->PeerGone()) {
      JournalBytes(session.log, "lost", speed, reply);
    } else {
      session.network->Send(reply);
      JournalBytes(session.log, "sent", speed, reply);
    }
    return;
  }
  if (session.hung_up || PtyLineHungUp(session.line) || LineBaud(session.line) != speed) {
    JournalBytes(session.log, "lost", speed, reply);
    return;
  }
  const std::size_t written = WritePtyLine(session.line, reply);
  if (written > 0) JournalBytes(session.log, "sent", speed, reply.substr(0, written));
  if (written < reply.size()) JournalBytes(session.log, "lost", speed, reply.substr(written));
}

void Act(Session& session, const Command& command) {
  const Reaction reaction = React(session.terminal, command);
  switch (command.kind) {
    case CommandKind::kReset: JournalLine(session.log, "reset"); break;
    case CommandKind::kRollOn: JournalLine(session.log, "roll on"); break;
    case CommandKind::kRollOff: JournalLine(session.log, "roll off"); break;
    default: break;
  }
  if (reaction.speed_changed) {
    JournalLine(session.log, "speed " + std::to_string(session.terminal.speed->baud));
  }
  if (!reaction.reply.empty()) Reply(session, reaction.reply);
}

void ActOnDueCommands(Session& session, Clock::time_point now) {
  while (!session.pending.empty() && session.pending.front().due <= now) {
    const Command command = session.pending.front().command;
    session.pending.pop_front();
    Act(session, command);
  }
}

void WriteScreen(Session& session) {
  const std::string& path = session.options.screen_path;
  if (path.empty()) return;
  // The picture replaces an older one only once it is complete; a name
  // taken by anything but a regular file is refused and left as it is.
  std::string error;
  if (viewer::WritePng(path, viewer::DrawScreen(session.screen.screen), viewer::PngRequest{}, error)) {
    JournalLine(session.log, "screen " + path);
  } else {
    JournalLine(session.log, "screen not written: " + error);
  }
}

// Reads what the line holds. Returns false when the session must end.
// What the network link holds: its bytes, or that it closed.
// Everything that came: the link's signal is cleared first, so bytes that
// come meanwhile signal again. Once the peer has gone, nothing signals any
// more: RunSession looks for that itself after taking the last bytes.
LineRead ReadNetwork(platform::NetworkConnection& network, std::string& bytes) {
  network.DrainReady();
  bytes.clear();
  char chunk[4096];
  while (const std::size_t count = network.Receive(chunk, sizeof chunk)) bytes.append(chunk, count);
  if (!bytes.empty()) return LineRead::kData;
  return network.PeerGone() ? LineRead::kClosed : LineRead::kNothing;
}

bool TakeInput(Session& session, Clock::time_point now) {
  // The speed is read before the bytes: the other side may set a new speed
  // right after writing, and the terminal wakes as soon as bytes come. A
  // network link has none: its far end is the terminal's own serial line.
  const bool network = session.network != nullptr;
  const int32_t line_speed = network ? session.terminal.speed->baud : LineBaud(session.line);
  std::string bytes;
  const LineRead result = network ? ReadNetwork(*session.network, bytes) : ReadPtyLine(session.line, bytes);
  if (result == LineRead::kNothing) return true;
  if (result == LineRead::kClosed) {
    session.hung_up = true;
    if (!network) ResetPtyLine(session.line, session.terminal.speed->line_speed);
    ResetProtocolReader(session.reader);
    JournalLine(session.log, "closed");
    WriteScreen(session);
    return !session.options.exit_on_close && !network;
  }
  session.last_input = now;
  RecordBytes(session.log, bytes);
  if (line_speed != session.terminal.speed->baud) {
    // Bits at another rate: the terminal sees noise, which also breaks any
    // sequence it was in the middle of.
    JournalBytes(session.log, "garbage", line_speed, bytes);
    ResetProtocolReader(session.reader);
    return true;
  }
  JournalBytes(session.log, "heard", line_speed, bytes);
  viewer::Feed(session.screen, bytes);
  const auto due = now + std::chrono::milliseconds(session.options.reply_delay_ms);
  for (char c : bytes) {
    Command command;
    if (ReadProtocolByte(session.reader, static_cast<uint8_t>(c), command)) {
      session.pending.push_back({due, command});
    }
  }
  return true;
}

// Milliseconds to wait for input before the next thing the terminal must do;
// -1 for no limit.
int WaitLimit(const Session& session, Clock::time_point now) {
  Clock::time_point until = Clock::time_point::max();
  if (!session.pending.empty()) until = session.pending.front().due;
  if (session.options.idle_exit_s > 0) {
    until = std::min(until, session.last_input + std::chrono::seconds(session.options.idle_exit_s));
  }
  if (session.hung_up) until = std::min(until, now + kClosedLinePoll);
  if (until == Clock::time_point::max()) return -1;
  if (until <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
  return static_cast<int>(std::min<int64_t>(wait.count(), 60000));
}

}  // namespace

void StartSession(Session& session) {
  session.terminal.speed = session.options.speed;
  session.terminal.highest = session.options.highest;
  session.hung_up = session.network == nullptr && PtyLineHungUp(session.line);
  session.last_input = Clock::now();
}

SessionEnd RunSession(Session& session, int signal_fd) {
  for (;;) {
    Clock::time_point now = Clock::now();
    ActOnDueCommands(session, now);
    if (session.options.idle_exit_s > 0 && session.pending.empty() &&
        now - session.last_input >= std::chrono::seconds(session.options.idle_exit_s)) {
      return SessionEnd::kIdle;
    }
    // A peer that went away with its last bytes, taken already, signals
    // nothing more: its going is seen here.
    if (session.network != nullptr && session.network->PeerGone() && !TakeInput(session, now)) {
      return SessionEnd::kClosed;
    }
    const int line_fd = session.network != nullptr ? session.network->ReadyFd() : session.line.master;
    pollfd entries[2] = {{signal_fd, POLLIN, 0}, {session.hung_up ? -1 : line_fd, POLLIN, 0}};
    if (poll(entries, 2, WaitLimit(session, now)) < 0) {
      if (errno == EINTR) continue;
      return SessionEnd::kSignal;
    }
    if (entries[0].revents != 0) return SessionEnd::kSignal;
    now = Clock::now();
    if (session.network != nullptr) {
      if (entries[1].revents != 0 && !TakeInput(session, now)) return SessionEnd::kClosed;
      continue;
    }
    if (session.hung_up) {
      // Opened again: no hang-up any more, or bytes from someone who opened,
      // wrote and closed again in between.
      if (!PtyLineHungUp(session.line) || PtyLineHasInput(session.line)) {
        session.hung_up = false;
        JournalLine(session.log, "open");
      }
    } else if (entries[1].revents != 0 && !TakeInput(session, now)) {
      return SessionEnd::kClosed;
    }
  }
}

}  // namespace miralux::minitel_sim
