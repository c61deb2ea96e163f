#include "platform/pc_timer_tick.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/exit_chain.h"

namespace miralux::platform {
namespace {

// The 8253 timer's input clock and its divisor as the BIOS sets it.
constexpr int64_t kTimerClockHz = 1193182;
constexpr int64_t kTimerDivisor = 65536;
constexpr auto kPollPause = std::chrono::microseconds(500);

using Clock = std::chrono::steady_clock;

struct TimerTick {
  std::mutex lock;
  bool running = false;
  Clock::time_point started{};
  int32_t frozen = 0;        // the value while not running
  ExitHookId exit_hook = 0;  // 0: none registered
};

TimerTick& Tick() {
  static TimerTick tick;
  return tick;
}

int32_t TicksSince(Clock::time_point started) {
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const int64_t ticks = 1 + static_cast<int64_t>(seconds * kTimerClockHz / kTimerDivisor);
  // The count wraps at 32 bits, as the original counter does after years.
  return static_cast<int32_t>(static_cast<uint32_t>(ticks));
}

void StopLocked(TimerTick& tick) {
  if (tick.running) tick.frozen = TicksSince(tick.started);
  tick.running = false;
}

}  // namespace

void InstallTimerTick() {
  TimerTick& tick = Tick();
  std::lock_guard guard(tick.lock);
  tick.started = Clock::now();
  tick.running = true;
  if (tick.exit_hook == 0) {
    tick.exit_hook = RegisterExitHook([] {
      TimerTick& hooked = Tick();
      std::lock_guard inner(hooked.lock);
      hooked.exit_hook = 0;
      StopLocked(hooked);
    });
  }
}

void RemoveTimerTick() {
  TimerTick& tick = Tick();
  std::lock_guard guard(tick.lock);
  if (tick.exit_hook != 0) RemoveExitHook(tick.exit_hook);
  tick.exit_hook = 0;
  StopLocked(tick);
}

int32_t ReadTimerTick() {
  CheckBreak();
  TimerTick& tick = Tick();
  std::lock_guard guard(tick.lock);
  return tick.running ? TicksSince(tick.started) : tick.frozen;
}

void PauseBetweenPolls() {
  CheckBreak();
  std::this_thread::sleep_for(kPollPause);
}

}  // namespace miralux::platform
