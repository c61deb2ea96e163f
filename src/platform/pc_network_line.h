// The line backend that connects a modelled UART to a Minitel over the
// network (tcp://, ws://, wss://, tcp-listen://, ws-listen://; see
// link_name.h): the UART shifts each character out in the character time of
// the speed and format the program set, so that characters never leave
// faster than a serial line would carry them (a board in a Minitel's socket
// has no flow control), and the character's data bits go as one byte: a
// code of 7 bits under 7 data bits, the parity bit being the serial line's
// and not the code's. Speed changes have no effect on the far end, which
// keeps its own speed (Traits says so). A peer that goes away drops carrier
// and data set ready, as an unplugged Minitel does, and what is sent after
// it leaves into nothing at once.
#pragma once

#include <memory>

#include "platform/link_name.h"
#include "platform/network_connection.h"
#include "platform/pc_line_backend.h"

namespace miralux::platform {

class NetworkLine : public LineBackend {
 public:
  NetworkLine(LinkName name, NetworkOptions options);
  ~NetworkLine() override;

  bool Open(const LineSettings& settings) override;
  void Close() override;
  void Configure(const LineSettings&) override {}
  MachineClock::duration ShiftTime(const LineSettings& settings) const override;
  bool Transmit(uint8_t byte, const LineSettings& settings, MachineTime now) override;
  std::optional<WireByte> Receive(const LineSettings& settings, MachineTime now) override;
  uint8_t ModemLines() override;
  LineTraits Traits() const override;
  void PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) override;

 private:
  bool PeerGone();

  LinkName name_;
  NetworkOptions options_;
  std::unique_ptr<NetworkConnection> connection_;
  bool gone_reported_ = false;  // the peer's leaving was told on standard error
  char input_[256];
  std::size_t input_count_ = 0;
  std::size_t input_next_ = 0;
};

}  // namespace miralux::platform
