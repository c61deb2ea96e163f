#include "link/tick_counter.h"

#include "platform/pc_timer_tick.h"

namespace miralux {

void InstallTickCounter() { platform::InstallTimerTick(); }

void RemoveTickCounter() { platform::RemoveTimerTick(); }

int32_t ReadTicks() { return platform::ReadTimerTick(); }

void DelayMs(uint32_t milliseconds) {
  // 32-bit arithmetic, as the counter's: ms x 182 wraps beyond 23 600 000 ms.
  const uint32_t ticks = milliseconds * 182u / 10000u;
  const int32_t target = static_cast<int32_t>(static_cast<uint32_t>(ReadTicks()) + ticks + 2u);
  while (ReadTicks() < target) platform::PauseBetweenPolls();
}

}  // namespace miralux
