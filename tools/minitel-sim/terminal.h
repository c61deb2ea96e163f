// The virtual Minitel's state (its speed, the highest speed it can take, roll
// mode) and what it does with each command it understands: the replies a
// Minitel sends and the speed changes it makes.
#pragma once

#include <string>

#include "minitel-sim/minitel_speeds.h"
#include "minitel-sim/protocol.h"

namespace miralux::minitel_sim {

struct TerminalState {
  const MinitelSpeed* speed = nullptr;    // the speed it listens and answers at
  const MinitelSpeed* highest = nullptr;  // the fastest a speed command may set
  bool roll = false;                      // roll mode on
};

struct Reaction {
  std::string reply;           // bytes to send back, at the terminal's speed after the command
  bool speed_changed = false;  // the command gave the terminal a new speed
};

// Applies one command:
// - status probe: reply ESC 0x3A 0x71 and a status byte, the terminal's speed
//   byte (never 0x00, which the program skips as a filler);
// - speed status request: reply ESC 0x3A 0x75 and the speed byte;
// - speed command: a known speed byte no faster than the highest speed makes
//   it the terminal's speed; in every case the terminal replies ESC 0x3A 0x75
//   and its speed byte at the speed it now has (so a refused command is
//   answered at the old speed, an obeyed one at the new speed);
// - reset: roll mode off, speed kept;
// - roll mode codes: roll mode on or off.
Reaction React(TerminalState& state, const Command& command);

}  // namespace miralux::minitel_sim
