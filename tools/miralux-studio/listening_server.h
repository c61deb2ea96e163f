// The library's server (cpp-httplib) with its connections served under the
// studio's deadlines: a request's line and headers must all arrive within
// kHeadDeadline of the wait for it, so that slow clients, which hold a
// serving thread each, cannot hold the studio; a request the studio
// trusts (a token holder's) then has kBodyDeadline for its body. The queue
// of connections waiting to be accepted is made as long as the system
// allows (the library asks for 5: a burst of requests would see its
// connections dropped and retried a second later).
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>

namespace miralux::studio {

inline constexpr std::chrono::seconds kHeadDeadline{5};
inline constexpr std::chrono::seconds kBodyDeadline{300};

class ListeningServer : public httplib::Server {
 public:
  void LengthenQueue();
  // Whether a request whose headers are in gets the body's deadline.
  std::function<bool(const httplib::Request&)> trusted;

  // True when the client of the request this thread serves has closed its
  // side of the connection (an abandoned request); false outside a request.
  static bool ClientGone();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace miralux::studio
