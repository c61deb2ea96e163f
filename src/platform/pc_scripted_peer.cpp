#include "platform/pc_scripted_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/pc_machine.h"

namespace miralux::platform {

void ScriptedPeer::Listen(const LineSettings& settings) {
  std::lock_guard guard(lock_);
  listening_ = settings;
}

LineSettings ScriptedPeer::listening() const {
  std::lock_guard guard(lock_);
  return listening_;
}

void ScriptedPeer::Send(std::string_view bytes, std::chrono::microseconds delay) {
  {
    std::lock_guard guard(lock_);
    const MachineClock::duration each = CharacterTime(listening_);
    MachineTime start = std::max(MachineNow() + delay, last_arrival_);
    for (const char byte : bytes) {
      start += each;
      outgoing_.push_back({start, static_cast<uint8_t>(byte), listening_});
    }
    last_arrival_ = start;
  }
  WakeMachine();
}

void ScriptedPeer::SetResponder(Responder responder) {
  std::lock_guard guard(lock_);
  responder_ = std::move(responder);
}

void ScriptedPeer::SetModemLines(uint8_t lines) {
  {
    std::lock_guard guard(lock_);
    modem_lines_ = lines & 0xF0;
  }
  WakeMachine();
}

void ScriptedPeer::FailOpens(int error) {
  std::lock_guard guard(lock_);
  open_error_ = error;
}

std::vector<ScriptedPeer::HeardByte> ScriptedPeer::Heard() const {
  std::lock_guard guard(lock_);
  return heard_;
}

std::string ScriptedPeer::HeardValues() const {
  std::lock_guard guard(lock_);
  std::string values;
  for (const HeardByte& byte : heard_) values += static_cast<char>(byte.value);
  return values;
}

void ScriptedPeer::ClearHeard() {
  std::lock_guard guard(lock_);
  heard_.clear();
}

bool ScriptedPeer::WaitHeard(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return heard_changed_.wait_for(guard, timeout, [&] { return heard_.size() >= count; });
}

std::size_t ScriptedPeer::PendingToSend() const {
  std::lock_guard guard(lock_);
  return outgoing_.size();
}

bool ScriptedPeer::IsOpen() const {
  std::lock_guard guard(lock_);
  return open_;
}

int ScriptedPeer::OpenCount() const {
  std::lock_guard guard(lock_);
  return open_count_;
}

LineSettings ScriptedPeer::Configured() const {
  std::lock_guard guard(lock_);
  return configured_;
}

bool ScriptedPeer::Open(const LineSettings& settings) {
  std::lock_guard guard(lock_);
  if (open_error_ != 0) {
    std::fprintf(stderr, "miralux: scripted line: %s\n", std::strerror(open_error_));
    return false;
  }
  open_ = true;
  ++open_count_;
  configured_ = settings;
  return true;
}

void ScriptedPeer::Close() {
  std::lock_guard guard(lock_);
  open_ = false;
}

void ScriptedPeer::Configure(const LineSettings& settings) {
  std::lock_guard guard(lock_);
  configured_ = settings;
}

MachineClock::duration ScriptedPeer::ShiftTime(const LineSettings& settings) const {
  return CharacterTime(settings);
}

bool ScriptedPeer::Transmit(uint8_t byte, const LineSettings& settings, MachineTime) {
  Responder responder;
  {
    std::lock_guard guard(lock_);
    const bool understood = settings == listening_;
    heard_.push_back({byte, settings, understood});
    if (understood) responder = responder_;
  }
  heard_changed_.notify_all();
  if (responder) responder(*this, byte);
  return true;
}

std::optional<WireByte> ScriptedPeer::Receive(const LineSettings& settings, MachineTime now) {
  std::lock_guard guard(lock_);
  if (outgoing_.empty() || outgoing_.front().arrives > now) return std::nullopt;
  const Outgoing byte = outgoing_.front();
  outgoing_.pop_front();
  if (byte.settings == settings) return WireByte{byte.value, false};
  return WireByte{0x00, true};
}

uint8_t ScriptedPeer::ModemLines() {
  std::lock_guard guard(lock_);
  return modem_lines_;
}

void ScriptedPeer::PrepareWait(WaitSet& wait, bool wants_receive, bool) {
  std::lock_guard guard(lock_);
  if (wants_receive && !outgoing_.empty()) wait.WakeAt(outgoing_.front().arrives);
}

}  // namespace miralux::platform
