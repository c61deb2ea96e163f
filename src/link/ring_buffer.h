// The byte ring of a serial port: storage taken from the heap while the port
// is open, and read and write indices that one side each advances. The
// interrupt service routine and the program share it without locks: the
// count alone is changed by both, and only by indivisible increments and
// decrements.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace miralux {

// Largest ring the driver gives (0xFC00 bytes).
inline constexpr uint16_t kMaxRingSize = 64512;

struct RingBuffer {
  std::unique_ptr<uint8_t[]> storage;  // `size` bytes while the port is open
  uint16_t size = 0;                   // bytes, 1 to 64512
  uint16_t read_index = 0;             // next byte to take out
  uint16_t write_index = 0;            // next free place
  std::atomic<uint16_t> count{0};      // bytes held, 0 to size
};

// The place after `index`: indices wrap by comparison with the size, not by
// division.
inline uint16_t NextRingIndex(const RingBuffer& ring, uint16_t index) {
  ++index;
  return index == ring.size ? 0 : index;
}

}  // namespace miralux
