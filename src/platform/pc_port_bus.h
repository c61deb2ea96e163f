// The PC's I/O port bus: IN and OUT of one byte at a 16-bit port address. The
// modelled devices (the two 8259A interrupt controllers, the serial UARTs)
// sit at their addresses; an address where no device sits reads 0xFF.
#pragma once

#include <cstdint>

namespace miralux::platform {

// IN AL, DX
uint8_t In(uint16_t port);

// OUT DX, AL
void Out(uint16_t port, uint8_t value);

// A device on the bus, answering at `base` + 0 to `base` + size - 1. Called
// with the machine's device lock held.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;
};

}  // namespace miralux::platform
