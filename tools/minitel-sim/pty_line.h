// The virtual Minitel's end of the serial line: the master side of a
// pseudo-terminal, whose slave device the other program opens as its serial
// port. The line's speed is the one the other side last set on the slave;
// Linux keeps it, and a tcgetattr on the master returns the slave's settings,
// so the master reads it without holding the slave open (which would hide the
// other side's closing). The character format cannot be seen: a Linux
// pseudo-terminal always reports 8 data bits without parity.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

namespace miralux::minitel_sim {

struct PtyLine {
  int master = -1;     // non-blocking master descriptor
  std::string device;  // slave path, for MIRALUX_COMn
  termios initial{};   // the slave's settings as opened here
};

// Opens a pseudo-terminal and sets its slave raw (no echo, no line editing,
// no character translation) at `initial_speed`, until the other side sets
// its own. False with `error` set on failure.
bool OpenPtyLine(speed_t initial_speed, PtyLine& line, std::string& error);
void ClosePtyLine(PtyLine& line);

// Gives the slave back the settings it was opened with, at `speed`, once
// the other side has closed it. The next program to open the line then finds
// what the first one found. (This matters: on a pseudo-terminal, glibc's
// tcsetattr reports EINVAL when a change of character format, which the
// pseudo-terminal ignores, is the only change in the line's flags; a program
// that opens the line as the previous one left it would be refused.)
void ResetPtyLine(PtyLine& line, speed_t speed);

// The speed the other side set on the line, in baud; 0 when unknown.
int32_t LineBaud(const PtyLine& line);

enum class LineRead : uint8_t {
  kData,     // bytes were read
  kNothing,  // nothing waiting
  kClosed,   // no one holds the slave open and nothing is left to read
};

// Reads what is waiting, at most 4096 bytes, into `bytes`.
LineRead ReadPtyLine(PtyLine& line, std::string& bytes);

// True when no one holds the slave open (a closed line reports a hang-up,
// with or without bytes still to read).
bool PtyLineHungUp(const PtyLine& line);

// True when bytes are waiting to be read.
bool PtyLineHasInput(const PtyLine& line);

// Writes the bytes; returns how many the line took.
std::size_t WritePtyLine(PtyLine& line, const std::string& bytes);

}  // namespace miralux::minitel_sim
