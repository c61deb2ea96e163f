#include "platform/pc_network_line.h"

#include "platform/console.h"

namespace miralux::platform {
namespace {

// Bytes handed to the connection and not yet written before the UART waits:
// about what a controller's FIFO holds, so that the transmit ring's count
// stays truthful.
constexpr std::size_t kUnsentLimit = 16;

// How often a connection that has not taken its bytes is looked at again.
constexpr auto kUnsentRecheck = std::chrono::milliseconds(1);

void Note(const std::string& text) { ConsoleWriteError("miralux: " + text); }

uint8_t DataBitsMask(const LineSettings& settings) {
  const int data_bits = 5 + (settings.line_control & kLcrWordLengthMask);
  return static_cast<uint8_t>((1u << data_bits) - 1);
}

}  // namespace

NetworkLine::NetworkLine(LinkName name, NetworkOptions options)
    : name_(std::move(name)), options_(std::move(options)) {}

NetworkLine::~NetworkLine() { Close(); }

bool NetworkLine::Open(const LineSettings&) {
  if (IsListener(name_) && !IsLoopbackAddress(name_.host)) {
    Note("warning: " + name_.text + " lets other machines connect (MIRALUX_LISTEN_ANY=1)");
  }
  connection_ = std::make_unique<NetworkConnection>(name_, options_);
  std::string error;
  if (!connection_->Open(error)) {
    Note(name_.text + ": " + error);
    connection_.reset();
    return false;
  }
  if (IsListener(name_)) {
    Note(LinkNameWithPort(name_, connection_->ListeningPort()) + ": connected from " + connection_->PeerAddress());
  }
  gone_reported_ = false;
  input_count_ = input_next_ = 0;
  return true;
}

void NetworkLine::Close() {
  if (connection_ == nullptr) return;
  connection_->Close();
  connection_.reset();
}

bool NetworkLine::PeerGone() {
  if (connection_ == nullptr) return true;
  if (!connection_->PeerGone()) return false;
  if (!gone_reported_) {
    gone_reported_ = true;
    Note(name_.text + ": " + connection_->PeerGoneReason());
  }
  return true;
}

MachineClock::duration NetworkLine::ShiftTime(const LineSettings& settings) const {
  // A line whose peer has gone swallows what is sent at once, as a
  // terminal device that hung up does.
  if (connection_ == nullptr || connection_->PeerGone()) return {};
  return CharacterTime(settings);
}

bool NetworkLine::Transmit(uint8_t byte, const LineSettings& settings, MachineTime) {
  if (PeerGone()) return true;
  if (connection_->Unsent() >= kUnsentLimit) return false;
  const uint8_t code = static_cast<uint8_t>(byte & DataBitsMask(settings));
  if (code > 0x7F && !name_.binary && IsWebSocketLink(name_)) {
    const std::string reason = "an 8-bit code cannot go in a text frame (add ?binary to the name)";
    Note(name_.text + ": " + reason);
    gone_reported_ = true;
    connection_->Refuse(reason);
    return true;
  }
  const char text = static_cast<char>(code);
  connection_->Send(std::string_view(&text, 1));
  return true;
}

std::optional<WireByte> NetworkLine::Receive(const LineSettings&, MachineTime) {
  if (connection_ == nullptr) return std::nullopt;
  if (input_next_ == input_count_) {
    input_count_ = connection_->Receive(input_, sizeof input_);
    input_next_ = 0;
  }
  if (input_next_ == input_count_) {
    PeerGone();
    return std::nullopt;
  }
  return WireByte{static_cast<uint8_t>(input_[input_next_++]), false};
}

uint8_t NetworkLine::ModemLines() { return PeerGone() ? 0 : kModemLinesReady; }

LineTraits NetworkLine::Traits() const {
  return LineTraits{true, IsWebSocketLink(name_) && !name_.binary, name_.text};
}

void NetworkLine::PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) {
  if (connection_ == nullptr) return;
  if (wants_transmit) wait.WakeAt(MachineNow() + kUnsentRecheck);
  if (!wants_receive || connection_->PeerGone()) return;
  if (input_next_ == input_count_) {
    // Cleared before looking, so that bytes coming meanwhile wake the
    // machine again.
    connection_->DrainReady();
    input_count_ = connection_->Receive(input_, sizeof input_);
    input_next_ = 0;
  }
  if (input_next_ < input_count_) {
    wait.WakeAt(MachineNow());
  } else {
    wait.WatchFd(connection_->ReadyFd(), POLLIN);
  }
}

}  // namespace miralux::platform
