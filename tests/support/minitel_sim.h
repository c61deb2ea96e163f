// Starts the virtual Minitel (the minitel-sim program, built next to the
// program under test) for a test: gives the device to use as MIRALUX_COMn,
// the bytes the terminal received and its journal of events, and stops it
// when destroyed. Every wait is bounded, so a test never hangs on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace miralux::testing {

struct MinitelSimOptions {
  int32_t speed = 1200;          // the terminal's speed, baud: 300, 1200, 4800, 9600
  int32_t highest = 9600;        // the fastest a speed command may set
  bool silent = false;           // never answers
  int32_t reply_delay_ms = 0;    // time taken to act on each command
  int32_t idle_exit_s = 0;       // ends after this long without input; 0: never
  bool exit_on_close = false;    // ends when the other side closes the line
  std::string screen_path;       // the screen as a PNG at each line close; empty: none
  std::vector<std::string> network;  // --listen URL or --connect URL: device() is then the URL
  std::string program = SimProgram();  // what to run
  // minitel-sim in the directory of the program under test.
  static std::string SimProgram();
};

// One line of the terminal's journal.
struct SimEvent {
  std::string kind;   // "heard", "garbage", "sent", "lost", "withheld", "speed", or the
                      // whole line for the others ("reset", "roll on", "closed", ...)
  int32_t baud = 0;   // the speed of a byte event, or the new speed
  std::string bytes;  // the bytes of a byte event
};

class MinitelSim {
 public:
  explicit MinitelSim(const MinitelSimOptions& options = {});
  ~MinitelSim();  // Stop()
  MinitelSim(const MinitelSim&) = delete;
  MinitelSim& operator=(const MinitelSim&) = delete;

  // True once the terminal has given its device (a failure to start is
  // reported as a test failure).
  bool started() const { return !device_.empty(); }
  const std::string& device() const { return device_; }
  // "MIRALUX_COMn=<device>", for RunOptions::env.
  std::string ComEntry(int com) const;

  // Every byte received so far, as received.
  std::string Received() const;
  // The journal so far: its text, and its lines read into events.
  std::string JournalText() const;
  std::vector<SimEvent> Journal() const;
  // The bytes of every event of `kind` (at `baud`, or at any speed for 0),
  // joined in order.
  std::string BytesOf(const std::string& kind, int32_t baud = 0) const;
  // True when the journal has a line exactly `line`.
  bool HasJournalLine(const std::string& line) const;

  // Polls `condition` until it holds (true) or `timeout_ms` has passed (false).
  bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 3000) const;
  // Until at least `count` bytes have been received.
  bool WaitReceived(std::size_t count, int timeout_ms = 3000) const;
  // Until the terminal has ended by itself; true when it has.
  bool WaitExit(int timeout_ms);
  // Ends the terminal (a termination signal, then a kill after 3 seconds)
  // and returns its exit status: 0 for a clean end, -1 when it had to be
  // killed or never started.
  int Stop();
  // Freezes the terminal (it reads nothing until resumed, so the line fills
  // up), and lets it go on again.
  void Pause();
  void Resume();
  // The exit status once ended, -1 before.
  int exit_status() const { return status_; }

 private:
  ScratchDir files_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string device_;
};

}  // namespace miralux::testing
