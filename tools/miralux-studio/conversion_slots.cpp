#include "miralux-studio/conversion_slots.h"

#include <sched.h>

#include <chrono>

namespace miralux::studio {

namespace {

constexpr std::chrono::milliseconds kAbandonCheck{100};

}  // namespace

bool ConversionSlots::Take(const std::function<bool()>& abandoned) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  bool given_up = false;
  while (!closed_ && !(queue_.front() == ticket && free_ > 0)) {
    changed_.wait_for(lock, kAbandonCheck);
    if (abandoned && abandoned()) {
      given_up = true;
      break;
    }
  }
  queue_.remove(ticket);
  changed_.notify_all();  // the next ticket may have its turn now
  if (closed_ || given_up) return false;
  --free_;
  return true;
}

bool ConversionSlots::closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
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
