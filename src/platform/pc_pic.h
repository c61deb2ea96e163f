// An 8259A programmable interrupt controller of the model, as the PC's BIOS
// leaves it: edge-triggered inputs latched in the request register (IRR), a
// mask register (IMR) at its second port, fully nested priorities (input 0
// highest) with an in-service register (ISR), and non-specific and specific
// end-of-interrupt commands at its first port. The machine owns two: the
// master at 0x20 and the slave, cascaded on master input 2, at 0xA0.
#pragma once

#include <cstdint>

#include "platform/pc_port_bus.h"

namespace miralux::platform {

inline constexpr uint16_t kMasterPicCommand = 0x20;
inline constexpr uint16_t kMasterPicMask = 0x21;
inline constexpr uint16_t kSlavePicCommand = 0xA0;
inline constexpr uint16_t kSlavePicMask = 0xA1;
inline constexpr uint8_t kCascadeInput = 2;  // the slave's output on the master

inline constexpr uint8_t kPicEndOfInterrupt = 0x20;      // OCW2 non-specific EOI
inline constexpr uint8_t kPicSpecificEoi = 0x60;         // OCW2 specific EOI, + input
inline constexpr uint8_t kPicReadIrr = 0x0A;             // OCW3: command port reads IRR
inline constexpr uint8_t kPicReadIsr = 0x0B;             // OCW3: command port reads ISR

class Pic8259 : public IoDevice {
 public:
  explicit Pic8259(uint8_t mask) : mask_(mask) {}

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

  // The levels of the eight inputs; a rising edge sets the request bit.
  void SetInputs(uint8_t levels);

  // The input to deliver next, or -1: the highest-priority request that is
  // not masked and not blocked by an input in service of equal or higher
  // priority.
  int HighestRequest() const;

  // The processor's acknowledge cycle: the request becomes in service.
  void Acknowledge(int input);

  // Drops a request that can no longer be delivered (a spurious cascade).
  void CancelRequest(int input) { requests_ &= static_cast<uint8_t>(~(1u << input)); }

  uint8_t mask() const { return mask_; }
  uint8_t in_service() const { return in_service_; }
  uint8_t requests() const { return requests_; }

 private:
  uint8_t mask_;
  uint8_t requests_ = 0;
  uint8_t in_service_ = 0;
  uint8_t levels_ = 0;
  bool read_in_service_ = false;
};

}  // namespace miralux::platform
