// The studio's HTTP side (cpp-httplib): the page and its files, and the JSON
// interface (POST /api/convert, GET /api/page/ID.vdt and .drc,
// GET /api/preview/ID.png[?t=SECONDS&colour=1], POST and GET /api/send/ID).
// Every request must carry the token (the `token` query parameter or the
// X-Miralux-Token header) and a Host header naming the address served, so
// that another web site cannot drive the studio through the browser.
#pragma once

#include <httplib.h>

#include <string>

#include "miralux-studio/studio.h"

namespace miralux::studio {

// The library's server, with the queue of connections waiting to be
// accepted made as long as the system allows (the library asks for 5: a
// burst of requests would see its connections dropped and retried a second
// later).
class ListeningServer : public httplib::Server {
 public:
  void LengthenQueue();
};

class StudioServer {
 public:
  StudioServer(Studio& studio, std::string token);

  // Listens on `address` at `port`, or when it is taken and `next_free`, at
  // the next free one of the following ports; port 0 takes any free port.
  // False when none could be bound.
  bool Bind(const std::string& address, int port, bool next_free);
  int port() const { return port_; }
  // The address to open, token included.
  std::string Address() const;

  // Serves until Stop (from another thread).
  void Serve() { server_.listen_after_bind(); }
  void Stop() { server_.stop(); }

  // Whether a request's Host header names the address served.
  bool HostAllowed(const std::string& host) const;

 private:
  void Route();

  Studio& studio_;
  std::string token_;
  std::string address_;  // as listened on
  int port_ = 0;
  ListeningServer server_;
};

}  // namespace miralux::studio
