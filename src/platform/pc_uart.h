// An 8250 serial controller of the model: the register block at base + 0 to
// base + 7 as the chip's data sheet describes it (receive and transmit
// registers, IER, IIR with its priorities, LCR with the divisor latch, MCR
// with OUT2 gating the interrupt output, LSR, MSR, scratch), a transmit
// holding register in front of a shift register, and a line backend as its
// wire. The machine owns it and calls it with its device lock held.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/pc_line_backend.h"
#include "platform/pc_port_bus.h"

namespace miralux::platform {

// Register offsets from the base address.
inline constexpr uint16_t kUartData = 0;         // RBR / THR; divisor low byte while DLAB
inline constexpr uint16_t kUartIer = 1;          // interrupt enable; divisor high byte while DLAB
inline constexpr uint16_t kUartIir = 2;          // interrupt identification (FCR on later chips)
inline constexpr uint16_t kUartLcr = 3;          // line control
inline constexpr uint16_t kUartMcr = 4;          // modem control
inline constexpr uint16_t kUartLsr = 5;          // line status
inline constexpr uint16_t kUartMsr = 6;          // modem status
inline constexpr uint16_t kUartScratch = 7;
inline constexpr uint16_t kUartRegisterCount = 8;

// IER bits.
inline constexpr uint8_t kIerReceivedData = 0x01;
inline constexpr uint8_t kIerTransmitEmpty = 0x02;
inline constexpr uint8_t kIerLineStatus = 0x04;
inline constexpr uint8_t kIerModemStatus = 0x08;

// IIR values, highest priority first.
inline constexpr uint8_t kIirLineStatus = 0x06;    // cleared by reading LSR
inline constexpr uint8_t kIirReceivedData = 0x04;  // cleared by reading RBR
inline constexpr uint8_t kIirTransmitEmpty = 0x02; // cleared by reading IIR or writing THR
inline constexpr uint8_t kIirModemStatus = 0x00;   // cleared by reading MSR
inline constexpr uint8_t kIirNothingPending = 0x01;

// LCR bits beyond the character format.
inline constexpr uint8_t kLcrBreak = 0x40;
inline constexpr uint8_t kLcrDlab = 0x80;  // divisor latch access

// MCR bits.
inline constexpr uint8_t kMcrDtr = 0x01;
inline constexpr uint8_t kMcrRts = 0x02;
inline constexpr uint8_t kMcrOut1 = 0x04;
inline constexpr uint8_t kMcrOut2 = 0x08;  // connects INTRPT to the bus on the PC
inline constexpr uint8_t kMcrLoop = 0x10;

// LSR bits.
inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrOverrun = 0x02;
inline constexpr uint8_t kLsrParityError = 0x04;
inline constexpr uint8_t kLsrFramingError = 0x08;
inline constexpr uint8_t kLsrBreak = 0x10;
inline constexpr uint8_t kLsrErrors = 0x1E;
inline constexpr uint8_t kLsrTransmitHoldingEmpty = 0x20;
inline constexpr uint8_t kLsrTransmitterEmpty = 0x40;  // holding and shift registers empty

// MSR bits: deltas below, line states above.
inline constexpr uint8_t kMsrDeltaCts = 0x01;
inline constexpr uint8_t kMsrDeltaDsr = 0x02;
inline constexpr uint8_t kMsrTrailingRi = 0x04;
inline constexpr uint8_t kMsrDeltaDcd = 0x08;
inline constexpr uint8_t kMsrRi = 0x40;

class Uart8250 : public IoDevice {
 public:
  Uart8250(uint16_t base, uint8_t irq, std::shared_ptr<LineBackend> backend);
  ~Uart8250() override;

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

  uint16_t base() const { return base_; }
  uint8_t irq() const { return irq_; }

  // The INTRPT pin as the PC's bus sees it: a pending enabled condition,
  // gated by OUT2.
  bool InterruptOutput() const;

  // Moves characters between the registers and the wire up to `now`.
  void Advance(MachineTime now);

  // What to wait for before the next Advance can change anything.
  void PrepareWait(WaitSet& wait) const;

  // True while the line's device is open: from the first programming until
  // DTR drops and the transmitter has sent what it held, and again from DTR
  // rising.
  bool DeviceOpen() const { return state_ == DeviceState::kOpen; }

  LineTraits Traits() const { return backend_->Traits(); }

  // True while a character waits in the holding register or is being
  // shifted out, so that Advance still has something to send.
  bool Transmitting() const { return state_ != DeviceState::kFailed && (holding_full_ || shift_busy_); }

 private:
  enum class DeviceState : uint8_t {
    kUnused,  // never programmed: the device is not open yet
    kOpen,
    kClosed,  // DTR dropped; raising DTR opens the device again
    kFailed,  // the device could not be opened: the controller reads as absent
  };

  bool Dlab() const { return (lcr_ & kLcrDlab) != 0; }
  LineSettings Settings() const { return {divisor_, static_cast<uint8_t>(lcr_ & kLcrFormatMask)}; }
  uint8_t Identification() const;
  uint8_t LineStatus() const;
  void OpenDevice();
  void ApplySettings();
  void LoadShiftRegister(MachineTime start);
  void SampleModemLines();
  void CloseWhenIdle();

  const uint16_t base_;
  const uint8_t irq_;
  std::shared_ptr<LineBackend> backend_;
  DeviceState state_ = DeviceState::kUnused;
  LineSettings applied_{};  // what the backend was last configured with
  bool close_pending_ = false;  // DTR dropped while the transmitter was busy

  uint16_t divisor_ = 12;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t scratch_ = 0;

  uint8_t receive_buffer_ = 0;
  bool data_ready_ = false;
  uint8_t line_errors_ = 0;  // LSR bits 1-4, cleared by reading LSR

  uint8_t holding_ = 0;
  bool holding_full_ = false;
  uint8_t shift_ = 0;
  bool shift_busy_ = false;
  MachineTime shift_done_at_{};
  bool transmit_empty_pending_ = false;  // the THRE interrupt condition

  uint8_t modem_lines_ = LineBackend::kModemLinesReady;
  uint8_t modem_deltas_ = 0;
};

}  // namespace miralux::platform
