// The line backend that connects a modelled UART to a Linux terminal device
// (a serial port, or a pseudo-terminal): COM n is the device named by the
// environment variable MIRALUX_COMn, else /dev/ttyS(n-1).
//
// The divisor latch sets the device's speed and the line control register its
// character format; a transmitted character is handed to the kernel when its
// output queue has room (a few characters, as a controller's FIFO holds), so
// that the transmitter-empty interrupt follows what really goes out; received
// characters raise the receive interrupt. The device is opened when the UART
// is first programmed and closed when DTR drops; a device whose other side
// hangs up swallows what is sent, as a cut cable would.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/pc_line_backend.h"

namespace miralux::platform {

// The terminal device of COM n (1 to 4).
std::string ComDevicePath(uint8_t com_number);

// Why that device cannot be reached: the system's reason (an errno value),
// 0 when it exists.
int ComDeviceReason(uint8_t com_number);

// The standard terminal speed closest to the divisor's rate (115200 /
// divisor; the chip takes divisor 0 as 65536), in baud.
uint32_t TerminalBaud(uint16_t divisor);

// Puts the speed and the character format of the UART settings into a
// terminal's attributes: data bits, stop bits, parity (even, odd, or stick
// mark and space); the other flags are left as they are.
void ApplyLineSettings(const LineSettings& settings, termios& attributes);

class TerminalLine : public LineBackend {
 public:
  explicit TerminalLine(std::string path) : path_(std::move(path)) {}
  ~TerminalLine() override;

  bool Open(const LineSettings& settings) override;
  void Close() override;
  void Configure(const LineSettings& settings) override;
  MachineClock::duration ShiftTime(const LineSettings&) const override { return {}; }
  bool Transmit(uint8_t byte, const LineSettings& settings, MachineTime now) override;
  std::optional<WireByte> Receive(const LineSettings& settings, MachineTime now) override;
  void PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) override;
  // A terminal that went away (the device hung up) drops its carrier and
  // data set ready, as a Minitel switched off or unplugged does.
  uint8_t ModemLines() override { return hung_up_ ? 0 : kModemLinesReady; }

  const std::string& path() const { return path_; }

 private:
  enum class Refusal : uint8_t { kNone, kQueueFull, kWouldBlock };

  bool SetAttributes(const LineSettings& settings);
  void HangUp() { hung_up_ = true; }

  std::string path_;
  int fd_ = -1;
  bool hung_up_ = false;  // the other side went away
  Refusal refusal_ = Refusal::kNone;
  unsigned char input_[256];
  int input_count_ = 0;
  int input_next_ = 0;
};

}  // namespace miralux::platform
