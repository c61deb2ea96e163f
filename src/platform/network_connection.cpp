/*
 * Carries bytes between a caller and one network peer, over TCP or WebSocket, with a thread of its
 * own that runs the io_context. Open starts connecting or listening, starts the thread and waits
 * for the outcome. Connected then begins a chain of reads that Arrived stores for Receive, while
 * Send queues bytes that WriteNext writes batch by batch. One mutex guards the state and queues
 * both sides share; once the thread runs, sockets and timers belong to its handlers, and callers
 * post work to reach them. Close or Refuse lets queued bytes go, then FinishClose and CloseSockets
 * end the link.
 */
#include "platform/network_connection.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace miralux::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

using PlainWebSocket = websocket::stream<tcp::socket>;
using SecureWebSocket = websocket::stream<ssl::stream<tcp::socket>>;

// The longest Close waits for the last bytes and the peer's closing
// handshake before it cuts the connection.
constexpr auto kClosingTime = std::chrono::milliseconds(1500);
// How often a waiting Open asks whether to give up.
constexpr auto kGiveUpPoll = std::chrono::milliseconds(50);
// Bytes that came and were not taken: beyond this the newest are dropped, as
// a full receive ring drops them.
constexpr std::size_t kIncomingLimit = 1 << 20;
constexpr std::size_t kReadChunk = 4096;
// A longer message makes the WebSocket read fail, which ends the link through PeerLeft.
constexpr std::size_t kLargestMessage = 1 << 20;

bool OffersTty(std::string_view offered) {
  // A comma-separated list of tokens.
  while (!offered.empty()) {
    const std::size_t comma = offered.find(',');
    std::string_view token = offered.substr(0, comma);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token == kTtySubprotocol) return true;
    offered = comma == std::string_view::npos ? std::string_view{} : offered.substr(comma + 1);
  }
  return false;
}

std::string Seconds(std::chrono::milliseconds time) {
  const auto count = time.count();
  if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
  return std::to_string(count) + " ms";
}

}  // namespace

struct NetworkConnection::Impl {
  // Open moves a link from kIdle to kWaiting, and the handlers move it on to kConnected or
  // kFailed. PeerLeft turns kConnected into kGone; FinishClose ends in kClosed, or in kGone after
  // a refusal. Fail, PeerLeft and Connected test the state before they change it, so a handler
  // that comes late has no effect on it.
  enum class State : uint8_t { kIdle, kWaiting, kConnected, kFailed, kGone, kClosed };

  Impl(LinkName link, NetworkOptions given) : name(std::move(link)), options(std::move(given)) {
    ready_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~Impl() {
    // The thread must be gone before the descriptor is closed, because its handlers write to it in
    // Signal.
    Stop();
    if (ready_fd >= 0) ::close(ready_fd);
  }

  LinkName name;
  NetworkOptions options;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  ssl::context tls{ssl::context::tls_client};
  std::optional<tcp::acceptor> acceptor;
  std::optional<tcp::resolver> resolver;
  std::unique_ptr<tcp::socket> raw;         // tcp:// and tcp-listen://
  std::unique_ptr<PlainWebSocket> ws;       // ws:// and ws-listen://
  std::unique_ptr<SecureWebSocket> wss;     // wss://
  std::optional<asio::steady_timer> ping_timer;
  beast::flat_buffer frame_buffer;
  beast::flat_buffer request_buffer;
  std::optional<http::request<http::string_body>> request;
  std::array<char, kReadChunk> chunk{};
  bool ping_pending = false;  // io thread only
  uint16_t listening_port = 0;

  mutable std::mutex lock;
  std::condition_variable changed;
  State state = State::kIdle;
  std::string reason;    // why it failed or the peer went away
  std::string peer;      // ADDRESS:PORT
  std::string incoming;  // came, not taken yet
  std::size_t incoming_next = 0;
  std::string outgoing;   // queued by Send
  std::string in_flight;  // being written
  // True from the moment WriteNext is posted until it finds nothing to write or a write fails.
  // Whoever sets it starts the one chain of writes, as the streams allow a single write at a time.
  bool writing = false;
  bool closing = false;
  bool closed = false;    // the closing is complete
  std::string refusal;    // why Refuse closes the link, once the bytes before it are written
  int ready_fd = -1;

  tcp::socket& Lowest() {
    if (raw) return *raw;
    if (ws) return ws->next_layer();
    return beast::get_lowest_layer(*wss);
  }

  template <class F>
  void WithWebSocket(F&& f) {
    if (ws) f(*ws);
    if (wss) f(*wss);
  }

  // Adds one to the counter, which makes the descriptor readable until DrainReady; several signals
  // before that merge into one wake-up. The result is ignored, since a counter too full to add to
  // is readable already.
  void Signal() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(ready_fd, &one, sizeof one);
  }

  // Ends the wait in Open, which does the cleaning up on its own thread. An error that arrives
  // after Open gave up, such as an operation cancelled by CloseSockets, finds another state and is
  // dropped.
  void Fail(const std::string& why) {
    std::lock_guard guard(lock);
    if (state != State::kWaiting) return;
    state = State::kFailed;
    reason = why;
    changed.notify_all();
  }

  // A broken link can fail the pending read and a running write alike; the first to come sets the
  // reason and the second finds kGone. Bytes already received stay for Receive. It takes the lock
  // itself, so its caller must not hold it.
  void PeerLeft(const ErrorCode& error) {
    {
      std::lock_guard guard(lock);
      if (state != State::kConnected) return;
      state = State::kGone;
      reason = error == asio::error::eof || error == websocket::error::closed ? "the peer closed the connection"
                                                                           : error.message();
      outgoing.clear();
      changed.notify_all();
    }
    if (ping_timer) ping_timer->cancel();
    Signal();
  }

  void MakeStreams() {
    if (name.kind == LinkKind::kTcp || name.kind == LinkKind::kTcpListen) {
      raw = std::make_unique<tcp::socket>(io);
    } else if (name.kind == LinkKind::kSecureWebSocket) {
      wss = std::make_unique<SecureWebSocket>(io, tls);
    } else {
      ws = std::make_unique<PlainWebSocket>(io);
    }
    WithWebSocket([this](auto& stream) {
      // The connect time limits the handshakes; the idle timeout is off and Beast sends no pings
      // of its own, as SchedulePing does that.
      stream.set_option(websocket::stream_base::timeout{
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(options.connect_time),
          websocket::stream_base::none(), false});
      stream.text(!name.binary);
      stream.read_message_max(kLargestMessage);
    });
  }

  // --- connecting ---------------------------------------------------------

  void StartConnect() {
    resolver.emplace(io);
    resolver->async_resolve(name.host, std::to_string(name.port),
                            [this](const ErrorCode& error, const tcp::resolver::results_type& results) {
                              if (error) return Fail("cannot find " + name.host + ": " + error.message());
                              asio::async_connect(Lowest(), results,
                                                  [this](const ErrorCode& e, const tcp::endpoint& endpoint) {
                                                    if (e) return Fail(e.message());
                                                    Reached(endpoint);
                                                  });
                            });
  }

  void Reached(const tcp::endpoint& endpoint) {
    ErrorCode ignored;
    Lowest().set_option(tcp::no_delay(true), ignored);
    {
      std::lock_guard guard(lock);
      peer = EndpointText(endpoint);
    }
    if (raw) return Connected();
    if (ws) return ClientHandshake(*ws);
    // The server name travels in the first TLS message, so it must be set before the handshake; a
    // server with several certificates chooses by it. The callback then checks that the
    // certificate is for this host, on top of the chain check Open asked for with verify_peer.
    SSL_set_tlsext_host_name(wss->next_layer().native_handle(), name.host.c_str());
    wss->next_layer().set_verify_callback(ssl::host_name_verification(name.host));
    wss->next_layer().async_handshake(ssl::stream_base::client, [this](const ErrorCode& error) {
      if (error) return Fail("TLS: " + error.message());
      ClientHandshake(*wss);
    });
  }

  template <class Stream>
  void ClientHandshake(Stream& stream) {
    stream.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(http::field::sec_websocket_protocol, kTtySubprotocol);
      request.set(http::field::user_agent, "miralux");
    }));
    const std::string host = name.host.find(':') != std::string::npos ? "[" + name.host + "]" : name.host;
    stream.async_handshake(host + ":" + std::to_string(name.port), name.target, [this](const ErrorCode& error) {
      if (error) return Fail("WebSocket handshake: " + error.message());
      Connected();
    });
  }

  // --- listening ----------------------------------------------------------

  bool Listen(std::string& error) {
    // Runs on the caller's thread before any handler does, so a bad or busy address is reported by
    // Open at once. Each step is skipped after an error, which keeps the first error for the
    // message.
    ErrorCode e;
    const std::string host = name.host == "localhost" ? kDefaultListenAddress : name.host;
    const asio::ip::address address = asio::ip::make_address(host, e);
    if (e) {
      error = "not an address: " + name.host;
      return false;
    }
    acceptor.emplace(io);
    const tcp::endpoint endpoint(address, name.port);
    acceptor->open(endpoint.protocol(), e);
    if (!e) acceptor->set_option(asio::socket_base::reuse_address(true), e);
    if (!e) acceptor->bind(endpoint, e);
    if (!e) acceptor->listen(1, e);
    if (e) {
      error = "cannot listen on " + EndpointText(endpoint) + ": " + e.message();
      acceptor.reset();
      return false;
    }
    listening_port = acceptor->local_endpoint().port();
    if (options.listening) options.listening(LinkNameWithPort(name, listening_port));
    return true;
  }

  void Accept() {
    MakeStreams();
    acceptor->async_accept(Lowest(), [this](const ErrorCode& error) {
      if (error) return Fail("cannot accept: " + error.message());
      ErrorCode ignored;
      const tcp::endpoint endpoint = Lowest().remote_endpoint(ignored);
      if (raw) {
        Reached(endpoint);
        return;
      }
      Lowest().set_option(tcp::no_delay(true), ignored);
      {
        std::lock_guard guard(lock);
        peer = EndpointText(endpoint);
      }
      // The request is read here rather than by Beast so that the subprotocols offered are known
      // before the answer is composed. Message and buffer start empty, so nothing of a connection
      // dropped by AcceptAgain is mixed in.
      request.emplace();
      request_buffer.clear();
      http::async_read(ws->next_layer(), request_buffer, *request, [this](const ErrorCode& e, std::size_t) {
        if (e || !websocket::is_upgrade(*request)) return AcceptAgain();
        const auto offered = (*request)[http::field::sec_websocket_protocol];
        const bool tty = OffersTty(std::string_view(offered.data(), offered.size()));
        ws->set_option(websocket::stream_base::decorator([tty](websocket::response_type& response) {
          if (tty) response.set(http::field::sec_websocket_protocol, kTtySubprotocol);
          response.set(http::field::server, "miralux");
        }));
        ws->async_accept(*request, [this](const ErrorCode& handshake) {
          if (handshake) return AcceptAgain();
          Connected();
        });
      });
    });
  }

  // A connection that was not a WebSocket (a browser's page request, a
  // port scan) is dropped, and the listener waits on.
  void AcceptAgain() {
    ErrorCode ignored;
    Lowest().close(ignored);
    ws.reset();
    Accept();
  }

  static std::string EndpointText(const tcp::endpoint& endpoint) {
    const std::string address = endpoint.address().to_string();
    return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(endpoint.port());
  }

  // --- the open connection ------------------------------------------------

  void Connected() {
    if (acceptor) {
      ErrorCode ignored;
      acceptor->close(ignored);  // one Minitel a listener
    }
    {
      std::lock_guard guard(lock);
      // Open may have given up while the handshake was ending; no read or ping is started then.
      if (state != State::kWaiting) return;
      state = State::kConnected;
      changed.notify_all();
      // Send also takes bytes from another thread while Open still waits, and they leave now.
      if (!outgoing.empty() && !writing) {
        writing = true;
        asio::post(io, [this] { WriteNext(); });
      }
    }
    StartRead();
    if (ws || wss) SchedulePing();
  }

  void Arrived(const char* data, std::size_t size) {
    {
      std::lock_guard guard(lock);
      // The storage is emptied only once Receive has taken everything, so incoming_next keeps
      // pointing at the first byte not taken.
      if (incoming_next == incoming.size()) {
        incoming.clear();
        incoming_next = 0;
      }
      const std::size_t room = kIncomingLimit > incoming.size() ? kIncomingLimit - incoming.size() : 0;
      incoming.append(data, std::min(size, room));
    }
    Signal();
  }

  void StartRead() {
    if (raw) {
      raw->async_read_some(asio::buffer(chunk), [this](const ErrorCode& error, std::size_t size) {
        if (error) return PeerLeft(error);
        Arrived(chunk.data(), size);
        StartRead();
      });
      return;
    }
    WithWebSocket([this](auto& stream) {
      // Beast answers pings and handles close frames inside a read, so a read is kept pending even
      // when no data is expected.
      stream.async_read(frame_buffer, [this](const ErrorCode& error, std::size_t) {
        if (error) return PeerLeft(error);
        const auto data = frame_buffer.cdata();
        Arrived(static_cast<const char*>(data.data()), data.size());
        // Without this the next message would be appended to the old one and the old bytes
        // delivered again.
        frame_buffer.consume(frame_buffer.size());
        StartRead();
      });
    });
  }

  void WriteNext() {
    {
      std::lock_guard guard(lock);
      in_flight.clear();
      // With nothing left to send, or the peer gone, the chain ends. Close and Refuse leave
      // FinishClose to this point when they find a write running, which is how the last bytes get
      // out before the closing.
      if (outgoing.empty() || state != State::kConnected) {
        writing = false;
        if (closing) asio::post(io, [this] { FinishClose(); });
        return;
      }
      // The bytes being written must not move, so Send adds to outgoing while in_flight stays
      // untouched. What was queued during one write leaves as one batch: "a" and "b" become the
      // single WebSocket message "ab".
      in_flight.swap(outgoing);
    }
    auto done = [this](const ErrorCode& error, std::size_t) {
      if (error) {
        // PeerLeft locks the mutex itself, so it comes before the guard.
        PeerLeft(error);
        std::lock_guard guard(lock);
        in_flight.clear();
        writing = false;
        if (closing) asio::post(io, [this] { FinishClose(); });
        return;
      }
      WriteNext();
    };
    if (raw) {
      asio::async_write(*raw, asio::buffer(in_flight), done);
    } else {
      WithWebSocket([&](auto& stream) { stream.async_write(asio::buffer(in_flight), done); });
    }
  }

  void SchedulePing() {
    ping_timer.emplace(io);
    ping_timer->expires_after(options.ping_interval);
    ping_timer->async_wait([this](const ErrorCode& error) {
      if (error) return;
      {
        std::lock_guard guard(lock);
        if (state != State::kConnected || closing) return;
      }
      // The stream takes one ping at a time, so a round is left out while the last ping is still
      // being sent. A ping's own error is ignored; a broken link is left to the pending read to
      // report.
      if (!ping_pending) {
        ping_pending = true;
        WithWebSocket([this](auto& stream) {
          stream.async_ping({}, [this](const ErrorCode&) { ping_pending = false; });
        });
      }
      SchedulePing();
    });
  }

  void FinishClose() {
    if (ping_timer) ping_timer->cancel();
    bool connected = false;
    std::string refused;
    {
      std::lock_guard guard(lock);
      // Only a link still connected gets a closing handshake. The state changes before the
      // handshake starts, so the read that ends with it is not taken by PeerLeft for the peer
      // leaving.
      connected = state == State::kConnected;
      refused = refusal;
      state = refused.empty() ? State::kClosed : State::kGone;
    }
    if (!refused.empty()) Signal();
    if (connected && (ws || wss)) {
      // A WebSocket control frame holds at most 125 bytes, two of them the code, so the reason is
      // cut to 120 bytes to fit.
      const websocket::close_reason why =
          refused.empty() ? websocket::close_reason(websocket::close_code::normal)
                          : websocket::close_reason(websocket::close_code::unknown_data, refused.substr(0, 120));
      WithWebSocket([this, why](auto& stream) {
        stream.async_close(why, [this](const ErrorCode&) { CloseSockets(); });
      });
      return;
    }
    if (connected && raw) {
      ErrorCode ignored;
      raw->shutdown(tcp::socket::shutdown_send, ignored);
    }
    CloseSockets();
  }

  // May run more than once, as Stop posts it even after a complete closing; errors from closing
  // again are ignored. Setting closed is what releases the waits in Stop, so it comes last.
  void CloseSockets() {
    ErrorCode ignored;
    if (raw || ws || wss) Lowest().close(ignored);
    if (acceptor) acceptor->close(ignored);
    if (resolver) resolver->cancel();
    if (ping_timer) ping_timer->cancel();
    std::lock_guard guard(lock);
    closed = true;
    changed.notify_all();
  }

  // Ends the thread, after a graceful close when one was started.
  void Stop() {
    // Joins the thread, so it must not be called from one of its handlers. The first wait gives a
    // started closing its time, then CloseSockets cuts what is left. Dropping the work guard lets
    // run return by itself, and io.stop ends it even with handlers pending.
    if (!thread.joinable()) return;
    {
      std::unique_lock guard(lock);
      changed.wait_for(guard, kClosingTime, [this] { return closed; });
    }
    asio::post(io, [this] { CloseSockets(); });
    work.reset();
    {
      std::unique_lock guard(lock);
      changed.wait_for(guard, kClosingTime, [this] { return closed; });
    }
    io.stop();
    thread.join();
  }
};

NetworkConnection::NetworkConnection(LinkName name, NetworkOptions options)
    : impl_(std::make_unique<Impl>(std::move(name), std::move(options))) {}

NetworkConnection::~NetworkConnection() { Close(); }

bool NetworkConnection::Open(std::string& error) {
  Impl& c = *impl_;
  // A listener that could not be set up leaves the state at kIdle and may be opened again; any
  // other outcome uses the object up.
  if (c.state != Impl::State::kIdle) {
    error = "already used";
    return false;
  }
  if (c.name.kind == LinkKind::kSecureWebSocket) {
    ErrorCode e;
    c.tls.set_default_verify_paths(e);
    c.tls.set_verify_mode(ssl::verify_peer);
  }
  const bool listener = IsListener(c.name);
  if (listener && !c.Listen(error)) return false;
  c.state = Impl::State::kWaiting;
  if (listener) {
    c.Accept();
  } else {
    c.MakeStreams();
    c.StartConnect();
  }
  // Without the guard, run would return as soon as no operation is pending, and work posted after
  // that would not be executed.
  c.work.emplace(c.io.get_executor());
  c.thread = std::thread([&c] { c.io.run(); });

  const std::chrono::milliseconds limit = listener ? c.options.listen_time : c.options.connect_time;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock guard(c.lock);
  while (c.state == Impl::State::kWaiting) {
    // give_up is called with the lock held, so it must not call methods of this connection that
    // lock, such as Send or PeerGone.
    if (c.options.give_up && c.options.give_up()) {
      error = "the wait was interrupted";
      break;
    }
    // A limit of zero waits without a deadline.
    if (limit.count() > 0 && std::chrono::steady_clock::now() >= deadline) {
      error = listener ? "nobody connected within " + Seconds(limit) : "no connection within " + Seconds(limit);
      break;
    }
    // The wait is short so that give_up and the deadline are looked at even if no handler reports
    // anything.
    c.changed.wait_for(guard, kGiveUpPoll);
  }
  if (c.state == Impl::State::kConnected) return true;
  if (c.state == Impl::State::kFailed) error = c.reason;
  // The lock is still held from the loop, so a connection completed just now finds kClosed in
  // Connected and is not used. With no open link to take leave of, CloseSockets is posted directly
  // instead of FinishClose.
  c.state = Impl::State::kClosed;
  c.closing = true;
  guard.unlock();
  asio::post(c.io, [&c] { c.CloseSockets(); });
  c.Stop();
  return false;
}

// Returns without waiting for the network. Before Open and after the peer has gone, the bytes are
// dropped without a report.
void NetworkConnection::Send(std::string_view bytes) {
  Impl& c = *impl_;
  std::lock_guard guard(c.lock);
  if (c.state != Impl::State::kConnected && c.state != Impl::State::kWaiting) return;
  if (!c.refusal.empty()) return;  // refused: what follows never goes
  c.outgoing.append(bytes);
  if (c.state == Impl::State::kConnected && !c.writing) {
    c.writing = true;
    asio::post(c.io, [&c] { c.WriteNext(); });
  }
}

std::size_t NetworkConnection::Unsent() const {
  std::lock_guard guard(impl_->lock);
  return impl_->outgoing.size() + impl_->in_flight.size();
}

std::size_t NetworkConnection::Receive(char* into, std::size_t room) {
  Impl& c = *impl_;
  std::lock_guard guard(c.lock);
  const std::size_t count = std::min(room, c.incoming.size() - c.incoming_next);
  c.incoming.copy(into, count, c.incoming_next);
  c.incoming_next += count;
  return count;
}

bool NetworkConnection::PeerGone() const {
  std::lock_guard guard(impl_->lock);
  return impl_->state == Impl::State::kGone || !impl_->refusal.empty();
}

std::string NetworkConnection::PeerGoneReason() const {
  std::lock_guard guard(impl_->lock);
  return impl_->reason;
}

int NetworkConnection::ReadyFd() const { return impl_->ready_fd; }

// Call it before Receive: bytes that arrive in between then leave the descriptor readable, whereas
// draining afterwards could wipe out the signal for bytes not yet taken. One read clears any
// number of signals.
void NetworkConnection::DrainReady() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(impl_->ready_fd, &count, sizeof count);
}

void NetworkConnection::Close() {
  Impl& c = *impl_;
  // No thread to join means Open was not called or failed, or the link is closed already, so Close
  // may be repeated.
  if (!c.thread.joinable()) return;
  {
    std::lock_guard guard(c.lock);
    if (!c.closing) {
      c.closing = true;
      if (!c.writing) asio::post(c.io, [&c] { c.FinishClose(); });
    }
  }
  c.Stop();
}

void NetworkConnection::Refuse(const std::string& reason) {
  Impl& c = *impl_;
  if (!c.thread.joinable()) return;
  {
    std::lock_guard guard(c.lock);
    if (c.closing) return;
    // The bytes sent before the refused one still go, then the link closes
    // with the reason; nothing sent after it goes (Send drops it), and the
    // peer counts as gone from now on.
    c.closing = true;
    c.refusal = reason;
    c.reason = reason;
    if (!c.writing) asio::post(c.io, [&c] { c.FinishClose(); });
  }
  // Wakes a caller that polls ReadyFd, so that it goes on to ask PeerGone.
  c.Signal();
}

// Needs no lock, as Listen sets the port before the thread starts. It stays 0 for a link that does
// not listen.
uint16_t NetworkConnection::ListeningPort() const { return impl_->listening_port; }

std::string NetworkConnection::PeerAddress() const {
  std::lock_guard guard(impl_->lock);
  return impl_->peer;
}

}  // namespace miralux::platform
