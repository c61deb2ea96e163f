/*
 * Serves each accepted connection in one call of process_and_close_socket: the library's
 * process_request reads and writes through a DeadlineStream, request after request, until the
 * keep-alive count, a failure, a closed connection or a passed deadline ends the loop. Waits are
 * polls cut into slices that look at the listening socket, so stopping the server also ends the
 * connections still open. The deadline is set anew for each request and may be extended once its
 * headers are in. The thread-local current_socket lets ClientGone look at the connection its own
 * thread serves.
 */
#include "miralux-studio/listening_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace miralux::studio {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 200;  // a wait looks at the server's stop this often
constexpr std::size_t kBufferBytes = 4096;

thread_local int current_socket = -1;

std::string AddressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

// A connection's socket read under a deadline for the whole request, written
// with a time limit for each piece.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int fd, const std::atomic<socket_t>& listening, std::chrono::seconds write_limit)
      : fd_(fd), listening_(listening), write_limit_(write_limit) {}

  void SetDeadline(std::chrono::seconds from_now) { deadline_ = Clock::now() + from_now; }
  // The deadline passed while the request was read: the connection ends
  // with its answer (the library answers 400 to a request cut short).
  bool expired() const { return expired_; }

  bool is_readable() const override { return start_ < end_ || Wait(POLLIN, deadline_); }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + write_limit_); }

  ssize_t read(char* ptr, size_t size) override {
    // The socket is read when the buffer is used up. After a recv of 4096 bytes, a caller asking
    // for 1000 gets them and start_ becomes 1000; the other 3096 are then handed out without a
    // poll.
    if (start_ == end_) {
      if (!Wait(POLLIN, deadline_)) return -1;
      ssize_t got;
      do {
        got = recv(fd_, buffer_, sizeof buffer_, 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      start_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t n = std::min(size, end_ - start_);
    std::copy(buffer_ + start_, buffer_ + start_ + n, ptr);
    start_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
      // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE. send may take
      // less than size; the count goes back to the caller.
      sent = send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip = getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? AddressText(address, port) : "";
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip = getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? AddressText(address, port) : "";
  }
  socket_t socket() const override { return fd_; }

 private:
  // Waits for `events` until `until`, in slices, giving up when the server stops.
  bool Wait(short events, Clock::time_point until) const {
    for (;;) {
      if (listening_ == INVALID_SOCKET) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) {
        // Reading waits pass deadline_ itself, so equality tells a request that came too slowly
        // from a write that ran out of its own limit.
        if (until == deadline_) expired_ = true;
        return false;
      }
      pollfd fd{fd_, events, 0};
      const int ready = poll(&fd, 1, static_cast<int>(std::min<long>(left, kSliceMs)));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  int fd_;
  const std::atomic<socket_t>& listening_;
  std::chrono::seconds write_limit_;
  // Already past at the start: a read before the first SetDeadline fails.
  Clock::time_point deadline_ = Clock::now();
  mutable bool expired_ = false;
  char buffer_[kBufferBytes];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

void ListeningServer::LengthenQueue() { ::listen(svr_sock_, SOMAXCONN); }

bool ListeningServer::ClientGone() {
  if (current_socket < 0) return false;
  // The timeout of 0 makes this a look, not a wait. POLLRDHUP also reports a client that has shut
  // down just its sending side.
  pollfd fd{current_socket, POLLRDHUP, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool ListeningServer::process_and_close_socket(socket_t sock) {
  // One stream for the whole connection: bytes of the next request that arrived with this one stay
  // in its buffer.
  DeadlineStream stream(sock, svr_sock_, std::chrono::seconds(write_timeout_sec_));
  current_socket = sock;
  bool served = true;
  for (std::size_t count = keep_alive_max_count_; count > 0; --count) {
    // The wait for the request, its line and its headers.
    stream.SetDeadline(kHeadDeadline);
    bool connection_closed = false;
    served = process_request(stream, count == 1, connection_closed, [&](httplib::Request& request) {
      // Without trust the head's deadline keeps running through the body.
      if (trusted && trusted(request)) stream.SetDeadline(kBodyDeadline);
    });
    if (!served || connection_closed || stream.expired()) break;
  }
  // Cleared before the close, as the system may give the same descriptor number to another
  // connection.
  current_socket = -1;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return served;
}

}  // namespace miralux::studio
