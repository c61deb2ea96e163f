// A clean modelled PC for each test: no terminal devices behind COM1 to COM4
// unless a test names one, the BIOS's masks and vectors, and small helpers to
// wait for the machine's thread.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/pc_interrupts.h"
#include "platform/pc_machine.h"
#include "platform/pc_pic.h"
#include "platform/pc_port_bus.h"
#include "platform/pc_timer_tick.h"
#include "platform/pc_uart.h"

namespace miralux::platform::testing {

inline constexpr const char* kMissingDevice = "/nonexistent/miralux-test-tty";

// Points every COM port at a missing device and builds a fresh PC.
inline void ResetBarePc() {
  for (int com = 1; com <= 4; ++com) {
    setenv(("MIRALUX_COM" + std::to_string(com)).c_str(), kMissingDevice, 1);
  }
  ResetPc();
}

// Sets the UART at `base` to a speed and character format, as a driver does:
// the divisor through the latch, then the format.
inline void ProgramUart(uint16_t base, const LineSettings& settings) {
  Out(static_cast<uint16_t>(base + kUartLcr), kLcrDlab);
  Out(static_cast<uint16_t>(base + kUartData), static_cast<uint8_t>(settings.divisor & 0xFF));
  Out(static_cast<uint16_t>(base + kUartIer), static_cast<uint8_t>(settings.divisor >> 8));
  Out(static_cast<uint16_t>(base + kUartLcr), settings.line_control);
}

// The machine on virtual time for as long as the object lives.
class VirtualTimeScope {
 public:
  VirtualTimeScope() { UseVirtualTicks(true); }
  ~VirtualTimeScope() { UseVirtualTicks(false); }
  VirtualTimeScope(const VirtualTimeScope&) = delete;
  VirtualTimeScope& operator=(const VirtualTimeScope&) = delete;
};

// Polls `done` until it holds or `timeout` passes.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The controllers' request registers (OCW3 selects IRR, the BIOS's choice).
inline uint16_t PendingRequests() {
  return static_cast<uint16_t>(In(kMasterPicCommand) | (In(kSlavePicCommand) << 8));
}

// The controllers' in-service registers.
inline uint16_t InService() {
  Out(kMasterPicCommand, kPicReadIsr);
  Out(kSlavePicCommand, kPicReadIsr);
  const uint16_t isr = static_cast<uint16_t>(In(kMasterPicCommand) | (In(kSlavePicCommand) << 8));
  Out(kMasterPicCommand, kPicReadIrr);
  Out(kSlavePicCommand, kPicReadIrr);
  return isr;
}

// Waits until no interrupt is requested or in service on `line` and the
// handler that served it has returned.
inline bool SettleLine(uint8_t line) {
  const uint16_t bit = static_cast<uint16_t>(1u << line);
  const bool settled = WaitFor([&] { return (PendingRequests() & bit) == 0 && (InService() & bit) == 0; });
  DisableInterrupts();  // waits for a handler still running
  EnableInterrupts();
  return settled;
}

// A pseudo-terminal whose other side the test holds.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      if (const char* name = ptsname(master_)) slave_path_ = name;
    }
  }
  ~PseudoTerminal() { Close(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }
  void Close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace miralux::platform::testing
