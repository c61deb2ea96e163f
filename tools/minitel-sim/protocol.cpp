#include "minitel-sim/protocol.h"

namespace miralux::minitel_sim {

namespace {

// How many bytes follow each protocol prefix.
uint8_t ArgumentsOf(uint8_t prefix) {
  switch (prefix) {
    case kPro1: return 1;
    case kPro2: return 2;
    default: return 3;  // kPro3
  }
}

// A complete protocol sequence: the command it carries, if the virtual
// Minitel acts on it; transparency is taken here, since it only steers the
// reader.
bool Decode(ProtocolReader& reader, Command& command) {
  const uint8_t* a = reader.arguments;
  reader.state = ProtocolReader::State::kText;
  if (reader.prefix == kPro1) {
    switch (a[0]) {
      case kStatusTerminal: command = {CommandKind::kStatusProbe, 0}; return true;
      case kStatusSpeed: command = {CommandKind::kSpeedStatus, 0}; return true;
      case kReset: command = {CommandKind::kReset, 0}; return true;
      default: return false;
    }
  }
  if (reader.prefix == kPro2) {
    if (a[0] == kProgramSpeed) {
      command = {CommandKind::kSpeedCommand, a[1]};
      return true;
    }
    if (a[0] == kStart && a[1] == kRoll) {
      command = {CommandKind::kRollOn, 0};
      return true;
    }
    if (a[0] == kStop && a[1] == kRoll) {
      command = {CommandKind::kRollOff, 0};
      return true;
    }
    if (a[0] == kTransparency && a[1] > 0) {
      reader.state = ProtocolReader::State::kTransparent;
      reader.transparent_left = a[1];
    }
  }
  return false;  // other PRO2 and every PRO3 sequence: nothing to do
}

}  // namespace

bool ReadProtocolByte(ProtocolReader& reader, uint8_t byte, Command& command) {
  using State = ProtocolReader::State;
  if (reader.state == State::kTransparent) {
    if (--reader.transparent_left == 0) reader.state = State::kText;
    return false;
  }
  if (byte == kNul) return false;
  if (byte == kEsc) {
    // ESC always starts a new sequence, even inside an unfinished one.
    reader.state = State::kEscape;
    return false;
  }
  switch (reader.state) {
    case State::kText:
      return false;
    case State::kEscape:
      if (byte == kPro1 || byte == kPro2 || byte == kPro3) {
        reader.state = State::kProtocol;
        reader.prefix = byte;
        reader.argument_count = 0;
      } else {
        reader.state = State::kText;  // an attribute or other page sequence
      }
      return false;
    case State::kProtocol:
      reader.arguments[reader.argument_count++] = byte;
      if (reader.argument_count < ArgumentsOf(reader.prefix)) return false;
      return Decode(reader, command);
    case State::kTransparent:
      break;  // handled above
  }
  return false;
}

void ResetProtocolReader(ProtocolReader& reader) { reader = ProtocolReader{}; }

}  // namespace miralux::minitel_sim
