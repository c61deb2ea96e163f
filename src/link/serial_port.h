// The serial driver's records: one SerialPort per open port (owned by the
// caller, filled by the driver), and the interrupt table of 16 IrqSlot
// entries through which each interrupt line's entry point finds the chain of
// ports it serves.
#pragma once

#include <array>
#include <cstdint>

#include "link/ring_buffer.h"
#include "platform/pc_interrupts.h"

namespace miralux {

struct SerialPort {
  uint16_t base = 0;  // I/O address of the UART, a multiple of 8
  uint8_t irq = 0;    // interrupt line, 1 to 15
  RingBuffer receive;
  RingBuffer transmit;
  // Set when the program writes the first byte of a burst to the UART;
  // cleared by the service routine when the UART asks for a byte and the
  // transmit ring is empty.
  bool transmit_active = false;
  SerialPort* previous = nullptr;  // ports on the same line, in opening order
  SerialPort* next = nullptr;
};

struct IrqSlot {
  // The vector that was in place before the driver took the line; null
  // while the driver does not hold the line.
  platform::InterruptHandler previous_handler = nullptr;
  // The line's bit was set in the 8259A mask (line disabled) when the driver
  // took it.
  bool was_masked = false;
  SerialPort* first_port = nullptr;  // the chain of ports on this line
  SerialPort* last_port = nullptr;
};

inline constexpr uint8_t kIrqLineCount = 16;

// The memory the line entry points reach: one for the whole program, kept as
// platform-resident data and cleared at start-up.
struct SerialInterruptTable {
  std::array<IrqSlot, kIrqLineCount> slots{};
  bool shut_down = false;  // ShutdownAllPorts has done its work
};

// The program's interrupt table.
SerialInterruptTable& SerialDriverTable();

}  // namespace miralux
