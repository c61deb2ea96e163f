// The virtual Minitel's command line: the terminal it plays (speed, highest
// speed, silent, slow) and where it keeps what it hears, and when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "minitel-sim/minitel_speeds.h"
#include "platform/link_name.h"

namespace miralux::minitel_sim {

struct SimOptions {
  const MinitelSpeed* speed = FindSpeedByBaud(1200);    // --speed=BAUD
  const MinitelSpeed* highest = FindSpeedByBaud(9600);  // --highest=BAUD
  bool silent = false;           // --silent: hears and obeys, never answers
  int32_t reply_delay_ms = 0;    // --reply-delay=MS: time taken to act on each command
  std::string record_path;       // --record=FILE: every byte received; empty: none
  std::string journal_path;      // --journal=FILE: one line per event; "-": standard error
  int32_t idle_exit_s = 0;       // --idle-exit=S: end after S seconds without input; 0: never
  bool exit_on_close = false;    // --exit-on-close: end when the other side closes the line
  std::string screen_path;       // --screen=FILE.png: the screen as a PNG at each line close; empty: none
  // --listen URL (tcp://ADDR:PORT, ws://ADDR:PORT/PATH) or --connect URL
  // (tcp://, ws://, wss://): the terminal on a network link instead of a
  // pseudo-terminal. kDevice: the pseudo-terminal.
  platform::LinkName network;
  bool help = false;             // --help
  bool version = false;          // --version
};

// Reads the arguments (without the program name) into `options`. On a bad
// argument returns false with a one-line description in `error`.
bool ParseSimOptions(const std::vector<std::string>& arguments, SimOptions& options,
                     std::string& error);

// The --help text, lines ending in "\n".
extern const char kSimUsage[];

}  // namespace miralux::minitel_sim
