#include "platform/machine_clock.h"

#include <mutex>

namespace miralux::platform {
namespace {

struct TimeSource {
  std::mutex lock;
  bool virtual_time = false;
  MachineTime virtual_now{};           // while virtual
  MachineClock::duration offset{};     // from the monotonic clock, once virtual time was left
};

TimeSource& Source() {
  static TimeSource source;
  return source;
}

}  // namespace

MachineTime MachineNow() {
  TimeSource& source = Source();
  std::lock_guard guard(source.lock);
  return source.virtual_time ? source.virtual_now : MachineClock::now() + source.offset;
}

void UseVirtualMachineTime(bool on) {
  TimeSource& source = Source();
  std::lock_guard guard(source.lock);
  if (on == source.virtual_time) return;
  if (on) {
    source.virtual_now = MachineClock::now() + source.offset;
  } else {
    source.offset = source.virtual_now - MachineClock::now();
  }
  source.virtual_time = on;
}

bool VirtualMachineTime() {
  TimeSource& source = Source();
  std::lock_guard guard(source.lock);
  return source.virtual_time;
}

void AdvanceVirtualTime(MachineTime when) {
  TimeSource& source = Source();
  std::lock_guard guard(source.lock);
  if (source.virtual_time && when > source.virtual_now) source.virtual_now = when;
}

}  // namespace miralux::platform
