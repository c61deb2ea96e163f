#include "platform/pc_timer_tick.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/exit_chain.h"
#include "platform/machine_clock.h"
#include "platform/pc_interrupts.h"
#include "platform/pc_machine.h"

namespace miralux::platform {
namespace {

// The 8253 timer's input clock and its divisor as the BIOS sets it.
constexpr int64_t kTimerClockHz = 1193182;
constexpr int64_t kTimerDivisor = 65536;
constexpr auto kPollPause = std::chrono::microseconds(500);

struct TimerTick {
  std::mutex lock;
  bool running = false;
  MachineTime started{};
  int32_t frozen = 0;        // the value while not running
  ExitHookId exit_hook = 0;  // 0: none registered
};

TimerTick& Tick() {
  static TimerTick tick;
  return tick;
}

// The count after `elapsed` since the install.
int32_t TicksAfter(MachineClock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const int64_t ticks = 1 + static_cast<int64_t>(seconds * kTimerClockHz / kTimerDivisor);
  // The count wraps at 32 bits, as the original counter does after years.
  return static_cast<int32_t>(static_cast<uint32_t>(ticks));
}

int32_t CurrentLocked(const TimerTick& tick) { return TicksAfter(MachineNow() - tick.started); }

void StopLocked(TimerTick& tick) {
  if (tick.running) tick.frozen = CurrentLocked(tick);
  tick.running = false;
}

// The first moment after `now` at which a running count changes; half a
// millisecond on when the counter is not running.
MachineTime NextTickAt(MachineTime now) {
  TimerTick& tick = Tick();
  std::lock_guard guard(tick.lock);
  if (!tick.running) return now + kPollPause;
  const int32_t count = TicksAfter(now - tick.started);
  const int64_t passed = static_cast<int64_t>(static_cast<uint32_t>(count)) - 1;
  // Tick n + 1 starts n x 65536 / 1193182 s after the install; the count is
  // computed in floating point, so step on by nanoseconds until it shows.
  const auto nanoseconds = static_cast<int64_t>(static_cast<double>(passed + 1) * kTimerDivisor * 1e9 / kTimerClockHz);
  MachineTime next = std::max(tick.started + std::chrono::nanoseconds(nanoseconds), now + std::chrono::nanoseconds(1));
  while (TicksAfter(next - tick.started) == count) next += std::chrono::nanoseconds(1);
  return next;
}

// A pause on virtual time: the machine first does what is due, then the time
// moves on to whatever comes first, the machine's next event or the next
// tick; what happens then is done before the caller looks again. Nothing else
// can change what a polling wait sees in between, so the wait goes as it
// would on the clock, without sleeping.
void VirtualPause() {
  // A program that disabled interrupts keeps the machine's thread waiting to
  // deliver one: it only gets the time moved.
  const bool machine_can_run = !InterruptsDisabled();
  const MachineTime next_event = machine_can_run ? SettleMachine() : MachineTime::max();
  const MachineTime now = MachineNow();
  MachineTime target = std::min(next_event, NextTickAt(now));
  if (target <= now) target = now + std::chrono::nanoseconds(1);
  AdvanceVirtualTime(target);
  if (machine_can_run) SettleMachine();
}

}  // namespace

void InstallTimerTick() {
  TimerTick& tick = Tick();
  std::lock_guard guard(tick.lock);
  tick.started = MachineNow();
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
  return tick.running ? CurrentLocked(tick) : tick.frozen;
}

void PauseBetweenPolls() {
  CheckBreak();
  if (VirtualMachineTime()) {
    VirtualPause();
    return;
  }
  std::this_thread::sleep_for(kPollPause);
}

void UseVirtualTicks(bool on) { UseVirtualMachineTime(on); }

}  // namespace miralux::platform
