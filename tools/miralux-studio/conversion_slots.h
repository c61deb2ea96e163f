// At most as many conversions at once as the machine has processors; the
// others wait their turn in the order they came.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace miralux::studio {

class ConversionSlots {
 public:
  explicit ConversionSlots(int count) : free_(count) {}
  // Waits for a slot; false when the slots were closed meanwhile, or when
  // `abandoned` (asked now and then) says the request is no longer wanted.
  bool Take(const std::function<bool()>& abandoned = nullptr);
  void Give();
  // Wakes every waiting request, which gets no slot.
  void Close();
  bool closed();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int free_;
  uint64_t next_ticket_ = 0;   // given to each request as it comes
  std::list<uint64_t> queue_;  // the tickets waiting, in their order
  bool closed_ = false;
};

// The processors this program may run on.
int UsableProcessors();

}  // namespace miralux::studio
