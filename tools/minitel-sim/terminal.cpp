#include "minitel-sim/terminal.h"

namespace miralux::minitel_sim {

namespace {

std::string Pro2Reply(uint8_t kind, uint8_t value) {
  return std::string{static_cast<char>(kEsc), static_cast<char>(kPro2), static_cast<char>(kind),
                     static_cast<char>(value)};
}

}  // namespace

Reaction React(TerminalState& state, const Command& command) {
  Reaction reaction;
  switch (command.kind) {
    case CommandKind::kStatusProbe:
      reaction.reply = Pro2Reply(kReplyStatusTerminal, state.speed->code);
      break;
    case CommandKind::kSpeedStatus:
      reaction.reply = Pro2Reply(kReplyStatusSpeed, state.speed->code);
      break;
    case CommandKind::kSpeedCommand: {
      const MinitelSpeed* wanted = FindSpeedByCode(command.code);
      if (wanted != nullptr && wanted->baud <= state.highest->baud && wanted != state.speed) {
        state.speed = wanted;
        reaction.speed_changed = true;
      }
      reaction.reply = Pro2Reply(kReplyStatusSpeed, state.speed->code);
      break;
    }
    case CommandKind::kReset:
    case CommandKind::kRollOff:
      state.roll = false;
      break;
    case CommandKind::kRollOn:
      state.roll = true;
      break;
  }
  return reaction;
}

}  // namespace miralux::minitel_sim
