// What the link's targets share: a bare PC on virtual time (no terminal
// devices behind the COM ports), the serial driver and the tick counter
// installed, and a scripted terminal on COM1 with the driver's port open on
// it at 1200 baud, 7 bits, even parity.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/serial_driver.h"
#include "link/speed_table.h"
#include "link/tick_counter.h"
#include "platform/pc_machine.h"
#include "platform/pc_scripted_peer.h"
#include "platform/pc_timer_tick.h"
#include "settings/settings.h"

namespace miralux::fuzzing {

inline constexpr uint16_t kLineBase = 0x3F8;  // COM1
inline constexpr uint8_t kLineIrq = 4;

inline void OpenScriptedLine(std::shared_ptr<platform::ScriptedPeer> terminal, uint16_t receive_size,
                             uint16_t transmit_size, SerialPort& port) {
  for (int com = 1; com <= 4; ++com) setenv(("MIRALUX_COM" + std::to_string(com)).c_str(), "/nonexistent", 1);
  platform::ResetPc();
  InitialiseSerialDriver();
  InstallTickCounter();
  platform::UseVirtualTicks(true);
  platform::InstallUart(kLineBase, kLineIrq, std::move(terminal));
  if (!OpenPort(kLineBase, kLineIrq, SpeedOf(kSpeed1200).divisor, kLineFormat7E1, receive_size, transmit_size,
                port)) {
    std::abort();
  }
}

}  // namespace miralux::fuzzing
