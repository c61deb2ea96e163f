// The Minitel's protocol sequences as the virtual Minitel reads them from the
// bytes it understands: a byte-at-a-time reader that picks the status probe,
// the speed status request, the speed command, the reset, the roll mode codes
// and the transparency prefix out of the stream. Everything else is page
// content, which the virtual Minitel does not draw.
#pragma once

#include <cstdint>

namespace miralux::minitel_sim {

// Control bytes.
inline constexpr uint8_t kNul = 0x00;  // filler, ignored wherever it appears
inline constexpr uint8_t kEsc = 0x1B;

// Protocol prefixes (ESC and one byte), each followed by 1, 2 or 3 bytes.
inline constexpr uint8_t kPro1 = 0x39;  // ESC 0x39 x
inline constexpr uint8_t kPro2 = 0x3A;  // ESC 0x3A x y
inline constexpr uint8_t kPro3 = 0x3B;  // ESC 0x3B x y z

// After PRO1.
inline constexpr uint8_t kStatusTerminal = 0x70;  // status probe: ESC 0x39 0x70
inline constexpr uint8_t kStatusSpeed = 0x74;     // speed status request: ESC 0x39 0x74
inline constexpr uint8_t kReset = 0x7F;           // reset: ESC 0x39 0x7F

// After PRO2.
inline constexpr uint8_t kTransparency = 0x66;  // ESC 0x3A 0x66 n: the next n bytes pass untouched
inline constexpr uint8_t kStart = 0x69;         // ESC 0x3A 0x69 f: switch function f on
inline constexpr uint8_t kStop = 0x6A;          // ESC 0x3A 0x6A f: switch function f off
inline constexpr uint8_t kProgramSpeed = 0x6B;  // speed command: ESC 0x3A 0x6B speed byte
inline constexpr uint8_t kRoll = 0x43;          // function: roll mode (the screen scrolls)

// Replies, after PRO2.
inline constexpr uint8_t kReplyStatusTerminal = 0x71;  // ESC 0x3A 0x71 status byte
inline constexpr uint8_t kReplyStatusSpeed = 0x75;     // ESC 0x3A 0x75 speed byte

enum class CommandKind : uint8_t {
  kStatusProbe,    // ESC 0x39 0x70
  kSpeedStatus,    // ESC 0x39 0x74
  kReset,          // ESC 0x39 0x7F
  kSpeedCommand,   // ESC 0x3A 0x6B code
  kRollOn,         // ESC 0x3A 0x69 0x43
  kRollOff,        // ESC 0x3A 0x6A 0x43
};

struct Command {
  CommandKind kind = CommandKind::kStatusProbe;
  uint8_t code = 0;  // the speed byte of a speed command
};

// Where the reader stands in the stream.
struct ProtocolReader {
  enum class State : uint8_t { kText, kEscape, kProtocol, kTransparent };
  State state = State::kText;
  uint8_t prefix = 0;            // kPro1, kPro2 or kPro3 while in kProtocol
  uint8_t arguments[3] = {};     // bytes after the prefix
  uint8_t argument_count = 0;    // bytes collected so far
  uint8_t transparent_left = 0;  // bytes still to pass untouched
};

// Reads one byte. Returns true, with the command in `command`, when the byte
// completes a sequence the virtual Minitel acts on.
bool ReadProtocolByte(ProtocolReader& reader, uint8_t byte, Command& command);

// Forgets any sequence in progress: used when bytes arrive the terminal
// cannot make out, which break whatever they fall into.
void ResetProtocolReader(ProtocolReader& reader);

}  // namespace miralux::minitel_sim
