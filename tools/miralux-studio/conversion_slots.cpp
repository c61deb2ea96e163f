#include "miralux-studio/conversion_slots.h"

#include <sched.h>

namespace miralux::studio {

bool ConversionSlots::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  changed_.wait(lock, [&] { return closed_ || (ticket == serving_ && free_ > 0); });
  if (closed_) return false;
  --free_;
  ++serving_;
  changed_.notify_all();  // the next ticket may have a slot too
  return true;
}

void ConversionSlots::Give() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++free_;
  changed_.notify_all();
}

void ConversionSlots::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return 1;
}

}  // namespace miralux::studio
