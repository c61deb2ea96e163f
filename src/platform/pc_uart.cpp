#include "platform/pc_uart.h"

#include <utility>

namespace miralux::platform {
namespace {

constexpr uint8_t kIerMask = 0x0F;
constexpr uint8_t kMcrMask = 0x1F;
constexpr uint8_t kModemLineMask = 0xF0;
constexpr uint8_t kAbsent = 0xFF;  // what an empty bus address reads

}  // namespace

Uart8250::Uart8250(uint16_t base, uint8_t irq, std::shared_ptr<LineBackend> backend)
    : base_(base), irq_(irq), backend_(std::move(backend)) {}

Uart8250::~Uart8250() {
  if (state_ == DeviceState::kOpen) backend_->Close();
}

uint8_t Uart8250::Identification() const {
  if ((ier_ & kIerLineStatus) != 0 && line_errors_ != 0) return kIirLineStatus;
  if ((ier_ & kIerReceivedData) != 0 && data_ready_) return kIirReceivedData;
  if ((ier_ & kIerTransmitEmpty) != 0 && transmit_empty_pending_) return kIirTransmitEmpty;
  if ((ier_ & kIerModemStatus) != 0 && modem_deltas_ != 0) return kIirModemStatus;
  return kIirNothingPending;
}

uint8_t Uart8250::LineStatus() const {
  uint8_t status = line_errors_;
  if (data_ready_) status |= kLsrDataReady;
  if (!holding_full_) status |= kLsrTransmitHoldingEmpty;
  if (!holding_full_ && !shift_busy_) status |= kLsrTransmitterEmpty;
  return status;
}

bool Uart8250::InterruptOutput() const {
  if (state_ == DeviceState::kFailed) return false;
  return (mcr_ & kMcrOut2) != 0 && Identification() != kIirNothingPending;
}

uint8_t Uart8250::Read(uint16_t offset) {
  if (state_ == DeviceState::kFailed) return kAbsent;
  switch (offset) {
    case kUartData:
      if (Dlab()) return static_cast<uint8_t>(divisor_ & 0xFF);
      data_ready_ = false;
      return receive_buffer_;
    case kUartIer:
      if (Dlab()) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case kUartIir: {
      const uint8_t id = Identification();
      // Reading IIR while it reports the transmitter clears that condition.
      if (id == kIirTransmitEmpty) transmit_empty_pending_ = false;
      return id;
    }
    case kUartLcr:
      return lcr_;
    case kUartMcr:
      return mcr_;
    case kUartLsr: {
      const uint8_t status = LineStatus();
      line_errors_ = 0;
      return status;
    }
    case kUartMsr: {
      const uint8_t status = static_cast<uint8_t>(modem_lines_ | modem_deltas_);
      modem_deltas_ = 0;
      return status;
    }
    case kUartScratch:
      return scratch_;
    default:
      return kAbsent;
  }
}

void Uart8250::Write(uint16_t offset, uint8_t value) {
  if (state_ == DeviceState::kUnused) OpenDevice();
  if (state_ == DeviceState::kFailed) return;
  switch (offset) {
    case kUartData:
      if (Dlab()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        return;
      }
      holding_ = value;
      holding_full_ = true;
      transmit_empty_pending_ = false;
      LoadShiftRegister(MachineNow());
      return;
    case kUartIer:
      if (Dlab()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        return;
      }
      ier_ = value & kIerMask;
      // Enabling the transmitter interrupt while the holding register is
      // empty raises it at once.
      if ((ier_ & kIerTransmitEmpty) != 0 && !holding_full_) transmit_empty_pending_ = true;
      return;
    case kUartIir:
      return;  // the 8250 has no FIFO control register
    case kUartLcr:
      lcr_ = value;
      if (!Dlab()) ApplySettings();
      return;
    case kUartMcr: {
      const uint8_t before = mcr_;
      mcr_ = value & kMcrMask;
      const bool dtr_was = (before & kMcrDtr) != 0;
      const bool dtr_is = (mcr_ & kMcrDtr) != 0;
      if (dtr_was && !dtr_is && state_ == DeviceState::kOpen) {
        // The transmitter finishes what it holds, as the chip's does; the
        // device is released once it is empty.
        close_pending_ = true;
        CloseWhenIdle();
      } else if (!dtr_was && dtr_is) {
        close_pending_ = false;
        if (state_ == DeviceState::kClosed) OpenDevice();
      }
      return;
    }
    case kUartLsr:
    case kUartMsr:
      return;  // factory test registers: writes have no defined effect
    case kUartScratch:
      scratch_ = value;
      return;
    default:
      return;
  }
}

void Uart8250::OpenDevice() {
  if (backend_->Open(Settings())) {
    state_ = DeviceState::kOpen;
    applied_ = Settings();
  } else {
    state_ = DeviceState::kFailed;
  }
  SampleModemLines();
}

void Uart8250::ApplySettings() {
  const LineSettings settings = Settings();
  if (state_ == DeviceState::kOpen && !(settings == applied_)) {
    backend_->Configure(settings);
    applied_ = settings;
  }
}

void Uart8250::LoadShiftRegister(MachineTime start) {
  if (shift_busy_ || !holding_full_) return;
  shift_ = holding_;
  holding_full_ = false;
  shift_busy_ = true;
  shift_done_at_ = start + backend_->ShiftTime(Settings());
  transmit_empty_pending_ = true;
}

void Uart8250::SampleModemLines() {
  // Until its first programming the controller keeps the lines it was reset
  // with: whether the machine looks at it before that must not matter.
  if (state_ == DeviceState::kUnused) return;
  const uint8_t lines =
      state_ == DeviceState::kOpen ? static_cast<uint8_t>(backend_->ModemLines() & kModemLineMask) : 0;
  const uint8_t changed = lines ^ modem_lines_;
  if ((changed & 0x10) != 0) modem_deltas_ |= kMsrDeltaCts;
  if ((changed & 0x20) != 0) modem_deltas_ |= kMsrDeltaDsr;
  if ((changed & kMsrRi) != 0 && (lines & kMsrRi) == 0) modem_deltas_ |= kMsrTrailingRi;
  if ((changed & 0x80) != 0) modem_deltas_ |= kMsrDeltaDcd;
  modem_lines_ = lines;
}

void Uart8250::CloseWhenIdle() {
  if (!close_pending_ || holding_full_ || shift_busy_) return;
  close_pending_ = false;
  backend_->Close();
  state_ = DeviceState::kClosed;
  SampleModemLines();
}

void Uart8250::Advance(MachineTime now) {
  if (state_ == DeviceState::kFailed) return;
  if (shift_busy_ && now >= shift_done_at_) {
    // Without an open device the character leaves into nothing.
    const bool gone = state_ != DeviceState::kOpen || backend_->Transmit(shift_, Settings(), now);
    if (gone) {
      shift_busy_ = false;
      // A character waiting in the holding register follows without a gap,
      // from the moment this one ended: the machine's thread may get round to
      // it late (on a busy host, later than a character time), and the line
      // keeps its rate by making that up on the next characters.
      LoadShiftRegister(shift_done_at_);
    } else {
      shift_done_at_ = now;  // still on its way: it ends once the wire takes it
    }
  }
  CloseWhenIdle();
  if (state_ == DeviceState::kOpen && !data_ready_) {
    if (const std::optional<WireByte> byte = backend_->Receive(Settings(), now)) {
      receive_buffer_ = byte->value;
      data_ready_ = true;
      if (byte->framing_error) line_errors_ |= kLsrFramingError;
    }
  }
  SampleModemLines();
}

void Uart8250::PrepareWait(WaitSet& wait) const {
  if (state_ == DeviceState::kFailed) return;
  const bool shifting = shift_busy_;
  if (shifting) wait.WakeAt(shift_done_at_);
  if (state_ == DeviceState::kOpen) {
    backend_->PrepareWait(wait, !data_ready_, shifting && MachineNow() >= shift_done_at_);
  }
}

}  // namespace miralux::platform
