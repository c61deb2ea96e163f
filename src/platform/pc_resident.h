// Memory an interrupt handler reaches on its own: on the PC a driver keeps
// such data in its own segment, where its entry points find it without being
// given anything. Here each record type named gets one such place for the
// whole program, zero-initialised; its owner clears it at start-up.
#pragma once

namespace miralux::platform {

template <typename Record>
Record& ResidentData() {
  static Record record{};
  return record;
}

}  // namespace miralux::platform
