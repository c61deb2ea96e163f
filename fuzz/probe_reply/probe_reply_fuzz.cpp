// Fuzz target: the bytes a terminal sends back to the status probe, as
// ReceiveReply takes them from the port's receive ring. The first byte
// chooses the link speed (and so the time-outs); the others are put in the
// ring as the serial interrupt routine puts received bytes there. The tick
// counter runs on virtual time, so that a reply that never completes times
// out at once. A reply taken must be the template's: ESC 0x3A 0x71 and a
// status byte that is not a filler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "../scripted_line.h"
#include "link/link_sequences.h"
#include "link/minitel_link.h"
#include "link/serial_driver.h"
#include "link/speed_table.h"
#include "platform/pc_scripted_peer.h"

namespace {

constexpr uint16_t kReceiveRing = 128;

miralux::MinitelLink& Link() {
  static miralux::MinitelLink link;
  return link;
}

// What the interrupt routine does with a received byte.
void Receive(miralux::RingBuffer& ring, uint8_t byte) {
  ring.storage[ring.write_index] = byte;
  ring.write_index = miralux::NextRingIndex(ring, ring.write_index);
  ring.count.fetch_add(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A terminal that says nothing by itself: every byte comes from the input.
  miralux::fuzzing::OpenScriptedLine(std::make_shared<miralux::platform::ScriptedPeer>(), kReceiveRing, 64,
                                     Link().port);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace miralux;
  if (size == 0) return 0;
  MinitelLink& link = Link();
  const uint8_t speed = static_cast<uint8_t>(data[0] % SpeedTable.size());
  ClearReceive(link.port);
  for (size_t i = 1; i < size && i < kReceiveRing; ++i) Receive(link.port.receive, data[i]);

  const uint16_t timeout = ReplyTimeout(speed);
  std::string reply;
  if (ReceiveReply(link, kProbeReply, timeout, static_cast<uint16_t>(4 * timeout), &reply)) {
    if (reply.size() != kProbeReply.size() || reply.compare(0, 3, kProbeReply.substr(0, 3)) != 0 || reply[3] == 0) {
      std::abort();  // a reply that is not the template's was taken
    }
  }
  return 0;
}
