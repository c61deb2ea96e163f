// Fuzz target: the detection of a terminal that answers the probe with any
// bytes. A scripted terminal on the serial line, at the speed the second
// input byte chooses, answers every probe it hears with the rest of the
// input, and takes the speed of a speed command it hears; the first byte
// chooses the wanted speed. DetectSpeed runs as OpenLink runs it, with the
// serial driver, the modelled UART and the tick counter, on the machine's
// virtual time: the characters and the time-outs take their time on the
// modelled line, and none of it on the clock.
#include <algorithm>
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
#include "platform/pc_port_bus.h"
#include "platform/pc_scripted_peer.h"
#include "platform/pc_timer_tick.h"
#include "platform/pc_uart.h"
#include "settings/settings.h"

namespace {

using miralux::platform::LineSettings;
using miralux::platform::ScriptedPeer;

constexpr size_t kLongestReply = 64;

struct Bench {
  miralux::MinitelLink link;
  std::shared_ptr<ScriptedPeer> peer = std::make_shared<ScriptedPeer>();
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace miralux;
  Bench& bench = TheBench();
  fuzzing::OpenScriptedLine(bench.peer, kLinkReceiveRing, 256, bench.link.port);
  bench.link.open = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace miralux;
  if (size < 2) return 0;
  Bench& bench = TheBench();
  const uint8_t wanted = static_cast<uint8_t>(data[0] % SpeedTable.size());
  const uint8_t terminal = static_cast<uint8_t>(data[1] % SpeedTable.size());
  const std::string reply(reinterpret_cast<const char*>(data + 2), std::min(size - 2, kLongestReply));

  bench.peer->Listen({SpeedOf(terminal).divisor, kLineFormat7E1});
  auto recent = std::make_shared<std::string>();
  bench.peer->SetResponder([reply, recent](ScriptedPeer& self, uint8_t byte) {
    *recent += static_cast<char>(byte);
    if (recent->size() > 4) recent->erase(0, recent->size() - 4);
    if (recent->ends_with("\x1B\x39\x70")) {
      self.Send(reply);
      recent->clear();
    } else if (recent->size() == 4 && recent->starts_with("\x1B\x3A\x6B")) {
      for (const SpeedEntry& entry : SpeedTable) {
        if (entry.speed_code == static_cast<uint8_t>((*recent)[3])) self.Listen({entry.divisor, kLineFormat7E1});
      }
      recent->clear();
    }
  });

  Settings settings;
  settings.line_format = kLineFormat7E1;
  SetLineControl(bench.link.port, kLineFormat7E1);
  bench.link.first_detected = kNoSpeed;
  const int16_t result = DetectSpeed(settings, bench.link, wanted);
  // Found (at the wanted speed or one it was lowered to) or given up.
  if (result < -1) std::abort();
  if (result >= 0 && settings.C.speed > wanted) std::abort();
  // The next run starts on a quiet line: the terminal's last words arrive
  // and are dropped, the UART sends what it still holds.
  bench.peer->SetResponder(nullptr);
  while (bench.peer->PendingToSend() > 0 ||
         (platform::In(fuzzing::kLineBase + platform::kUartLsr) & platform::kLsrTransmitterEmpty) == 0) {
    platform::PauseBetweenPolls();
  }
  ClearReceive(bench.link.port);
  return 0;
}
