// The wire behind a modelled serial controller: what a UART's line is
// connected to (a Linux terminal device, or a scripted peer in tests), with
// the line settings a character is sent and received at.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine_clock.h"

namespace miralux::platform {

// 8250 input clock divided by 16: the bit rate of divisor 1.
inline constexpr uint32_t kUartBaseRate = 115200;

// Line control register bits that make the character format.
inline constexpr uint8_t kLcrWordLengthMask = 0x03;  // 00: 5 bits ... 11: 8 bits
inline constexpr uint8_t kLcrTwoStopBits = 0x04;     // 1.5 stop bits with 5-bit words
inline constexpr uint8_t kLcrParityEnable = 0x08;
inline constexpr uint8_t kLcrEvenParity = 0x10;
inline constexpr uint8_t kLcrStickParity = 0x20;
inline constexpr uint8_t kLcrFormatMask = 0x3F;

// What a UART sends and receives at: the divisor latch and the format bits of
// the line control register.
struct LineSettings {
  uint16_t divisor = 12;        // 115200 / bit rate; 0 stands for 65536
  uint8_t line_control = 0x03;  // LCR bits 0-5
  bool operator==(const LineSettings&) const = default;
};

// Bits per second of a divisor (0 counts as 65536, as on the chip).
double BitRate(uint16_t divisor);

// Duration of one character on the wire: start bit, data bits, parity bit and
// stop bits at the divisor's rate.
MachineClock::duration CharacterTime(const LineSettings& settings);

// One character as it reaches the receiving UART.
struct WireByte {
  uint8_t value = 0;
  bool framing_error = false;  // the sender used other settings than the receiver
};

// What the machine's thread should wait for before it looks at the lines again.
struct WaitSet {
  std::vector<pollfd> fds;
  MachineTime deadline = MachineTime::max();

  void WatchFd(int fd, short events) { fds.push_back(pollfd{fd, events, 0}); }
  void WakeAt(MachineTime when) {
    if (when < deadline) deadline = when;
  }
};

// What a driver above may need to know of a wire beyond its bytes.
struct LineTraits {
  // The far end keeps a speed of its own (a network link to a board or an
  // emulator): speed commands and a search for its speed mean nothing there.
  bool own_speed = false;
  // Only codes of 7 bits can go (WebSocket text frames).
  bool seven_bit_codes_only = false;
  std::string name;  // the wire's name as the user gave it
};

// The far side of one UART. Every call is made by the machine with its device
// lock held; a backend must not call back into the machine's bus.
class LineBackend {
 public:
  virtual ~LineBackend() = default;

  // Takes the device into use, when the UART is first programmed. False when
  // it cannot (the reason is written on standard error).
  virtual bool Open(const LineSettings& settings) = 0;

  // Releases the device (the UART dropped DTR).
  virtual void Close() = 0;

  // The UART's speed or character format changed.
  virtual void Configure(const LineSettings& settings) = 0;

  // How long the UART's shift register takes for one character at these
  // settings; zero for a device that paces the line itself.
  virtual MachineClock::duration ShiftTime(const LineSettings& settings) const = 0;

  // Offers a character the UART has shifted out. False when the line cannot
  // take it yet (the UART keeps it and offers it again later).
  virtual bool Transmit(uint8_t byte, const LineSettings& settings, MachineTime now) = 0;

  // The next character that has reached the UART by `now`, if any. Called
  // only when the UART's receive buffer is free: a character waits on the
  // wire until then, so the model never overruns.
  virtual std::optional<WireByte> Receive(const LineSettings& settings, MachineTime now) = 0;

  // Modem status inputs, in the bit places of MSR bits 4-7 (CTS, DSR, RI, DCD).
  virtual uint8_t ModemLines() { return kModemLinesReady; }

  // What the wire is, for a driver that must know.
  virtual LineTraits Traits() const { return {}; }

  // Adds what the machine should wait for: readable input when the UART
  // can receive, room for output when a character is waiting to leave.
  virtual void PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) = 0;

  // CTS, DSR and DCD on: a terminal that is switched on and connected.
  static constexpr uint8_t kModemLinesReady = 0xB0;
};

}  // namespace miralux::platform
