// The 18.2 Hz tick counter that times the link's waits (the user timer tick,
// interrupt 0x1C, on the PC), and the delay built on it.
#pragma once

#include <cstdint>

namespace miralux {

// TickCounter := 1 and counting; registers the exit hook that stops it on an
// abnormal end. The main flow installs it after ValidateLinkSettings.
void InstallTickCounter();

// Unregisters the hook and stops the counter (the main flow's last step).
void RemoveTickCounter();

// TickCounter: signed 32-bit ticks, about 18.2 per second.
int32_t ReadTicks();

// Ticks from `start` to `now`; the counter wraps on purpose, so the
// difference is taken modulo 2^32.
inline int32_t TicksBetween(int32_t start, int32_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
}

// Waits ms x 182 div 10000 ticks, plus 2 (200 ms: until the counter has
// advanced by 5).
void DelayMs(uint32_t milliseconds);

}  // namespace miralux
