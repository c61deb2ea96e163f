// Starts the independent far end of a network link for a test: Debian's
// Python (/usr/bin/python3) running network_peer.py beside this file, with
// Python's socket module for TCP and the websockets package (python3-
// websockets) for WebSocket. It records what it receives, answers the
// status probe, and writes a journal of one line per event (see the
// script). Every wait is bounded; the peer is ended when the object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace miralux::testing {

class NetworkPeer {
 public:
  // `args` are the script's options; a --listen peer is waited for until it
  // says its port.
  explicit NetworkPeer(const std::vector<std::string>& args);
  ~NetworkPeer();
  NetworkPeer(const NetworkPeer&) = delete;
  NetworkPeer& operator=(const NetworkPeer&) = delete;

  uint16_t port() const { return port_; }
  // The bytes received so far, and the journal's lines.
  std::string Received() const;
  std::vector<std::string> Journal() const;
  bool HasLine(const std::string& line) const;
  // Waits until the journal has `line` (true) or the time runs out.
  bool WaitLine(const std::string& line, int timeout_ms = 10000) const;
  // Waits for the script's end; its exit status, -1 when it had to be killed.
  int Finish(int timeout_ms = 10000);

 private:
  ScratchDir files_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  bool finished_ = false;
  int status_ = -1;
};

// True when Debian's Python with the websockets package is there.
bool HavePythonWebsockets();

// A TCP port on the loopback address that nobody listens on just now.
uint16_t FreeLoopbackPort();

}  // namespace miralux::testing
