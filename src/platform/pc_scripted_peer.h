// A scripted far end of a serial line, for tests: it hears every character a
// UART sends together with the exact settings it was sent at, answers with
// characters at given moments, and can change its modem lines or refuse to
// open. It listens and talks at its own speed and character format, like a
// terminal: a character sent at other settings reaches it garbled (it is
// recorded, but not understood), and a character it sends to a UART set
// differently arrives as 0x00 with a framing error.
//
// Characters take their time on the wire in both directions, one character
// time at the settings they are sent at.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_line_backend.h"

namespace miralux::platform {

class ScriptedPeer : public LineBackend {
 public:
  struct HeardByte {
    uint8_t value = 0;         // as the UART sent it
    LineSettings settings;     // what the UART sent it at
    bool understood = false;   // the peer was listening at those settings
  };

  // Called on the machine's thread for every character the peer understands.
  // It may call Send, Listen and SetModemLines on the peer, nothing of the
  // machine.
  using Responder = std::function<void(ScriptedPeer& peer, uint8_t byte)>;

  explicit ScriptedPeer(LineSettings listening = {}) : listening_(listening) {}

  // The speed and character format the peer listens and talks at.
  void Listen(const LineSettings& settings);
  LineSettings listening() const;

  // Queues characters for the UART at the peer's settings; the first one
  // starts `delay` from now, or after what is still on its way.
  void Send(std::string_view bytes, std::chrono::microseconds delay = {});

  void SetResponder(Responder responder);

  // Modem status lines as the UART sees them (MSR bits 4-7).
  void SetModemLines(uint8_t lines);

  // Makes the next openings fail with this errno value (0: they succeed).
  void FailOpens(int error);

  // Everything heard so far, in order.
  std::vector<HeardByte> Heard() const;
  // The values heard, understood or not.
  std::string HeardValues() const;
  void ClearHeard();

  // Waits until at least `count` characters have been heard.
  bool WaitHeard(std::size_t count, std::chrono::milliseconds timeout) const;

  // Characters queued by Send that the UART has not taken yet.
  std::size_t PendingToSend() const;

  bool IsOpen() const;
  int OpenCount() const;
  // The settings the UART last configured the line with.
  LineSettings Configured() const;

  bool Open(const LineSettings& settings) override;
  void Close() override;
  void Configure(const LineSettings& settings) override;
  MachineClock::duration ShiftTime(const LineSettings& settings) const override;
  bool Transmit(uint8_t byte, const LineSettings& settings, MachineTime now) override;
  std::optional<WireByte> Receive(const LineSettings& settings, MachineTime now) override;
  uint8_t ModemLines() override;
  void PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) override;

 private:
  struct Outgoing {
    MachineTime arrives;  // when its last bit reaches the UART
    uint8_t value;
    LineSettings settings;
  };

  mutable std::mutex lock_;
  mutable std::condition_variable heard_changed_;
  LineSettings listening_;
  LineSettings configured_{};
  Responder responder_;
  std::vector<HeardByte> heard_;
  std::deque<Outgoing> outgoing_;
  MachineTime last_arrival_{};
  uint8_t modem_lines_ = kModemLinesReady;
  int open_error_ = 0;
  bool open_ = false;
  int open_count_ = 0;
};

}  // namespace miralux::platform
