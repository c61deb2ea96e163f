// One network link to a Minitel, served on a thread of its own: a TCP
// connection or a WebSocket (RFC 6455 through Boost.Beast; over TLS with the
// system's certificate store for wss://), made by connecting to the peer or
// by waiting for it on a listening socket. Bytes given to Send leave in
// order as soon as the connection takes them; bytes that come (from text or
// binary frames alike) wait until Receive takes them, and a descriptor
// becomes readable when they come or when the peer goes away, for a poll
// loop. A WebSocket answers pings, sends one every ping interval so that
// gateways keep the link, and offers (as a client) or takes (as a server,
// when the client asks for it) the `tty` subprotocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/link_name.h"

namespace miralux::platform {

struct NetworkOptions {
  // How long reaching a peer and the handshakes may take.
  std::chrono::milliseconds connect_time{10000};
  // How long a listener waits for its peer; 0: for ever.
  std::chrono::milliseconds listen_time{60000};
  // WebSocket: a ping after this long, then again.
  std::chrono::milliseconds ping_interval{20000};
  // Asked while Open waits: true ends the wait (a break, a signal).
  std::function<bool()> give_up;
  // Told where a listener listens ("tcp-listen://127.0.0.1:2323"), once it does.
  std::function<void(const std::string&)> listening;
};

// The WebSocket subprotocol of a Minitel's character stream.
inline constexpr const char* kTtySubprotocol = "tty";

class NetworkConnection {
 public:
  NetworkConnection(LinkName name, NetworkOptions options);
  ~NetworkConnection();  // Close()
  NetworkConnection(const NetworkConnection&) = delete;
  NetworkConnection& operator=(const NetworkConnection&) = delete;

  // Connects, or listens and waits for the peer, and shakes hands. False,
  // with a one-line reason in `error`, when that fails, the time runs out or
  // the wait is given up; nothing is left open then.
  bool Open(std::string& error);

  // Queues bytes; they leave as one write (one frame) when the connection
  // is free. Dropped once the peer has gone.
  void Send(std::string_view bytes);

  // Bytes queued or being written.
  std::size_t Unsent() const;

  // Takes up to `room` bytes that came; returns how many.
  std::size_t Receive(char* into, std::size_t room);

  // True once the connection was made and the peer has gone (or it failed
  // later); the reason is PeerGoneReason().
  bool PeerGone() const;
  std::string PeerGoneReason() const;

  // Readable when bytes came or the peer went away; DrainReady clears it
  // (before the state is looked at, so that nothing is missed).
  int ReadyFd() const;
  void DrainReady();

  // Sends what is queued, then closes (a WebSocket close frame, a TCP
  // shutdown), taking at most a second or two whatever the peer does.
  void Close();

  // Closes, telling a WebSocket peer why (close code 1003, data it cannot
  // take), once what is queued is written; the peer counts as gone at once,
  // and nothing sent after it goes.
  void Refuse(const std::string& reason);

  // The port a listener listens on (the system's choice for port 0).
  uint16_t ListeningPort() const;
  // "ADDRESS:PORT" of the peer, once connected.
  std::string PeerAddress() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace miralux::platform
