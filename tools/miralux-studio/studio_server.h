// The studio's HTTP side (cpp-httplib): the page and its files, the login
// page, and the JSON interface (POST /api/picture, POST /api/convert,
// GET /api/page/ID.vdt and .drc, GET /api/preview/ID.png[?t=SECONDS&colour=1],
// GET /api/options/ID.cfg, GET /api/archive.zip?ids=..., POST and GET
// /api/send/ID). Every request must carry the token (the `token` query
// parameter, the X-Miralux-Token header or the studio's cookie, which the
// page and the login set) and one Host header naming the address served,
// so that another web site cannot drive the studio through the browser.
#pragma once

#include <httplib.h>

#include <string>

#include "miralux-studio/listening_server.h"
#include "miralux-studio/studio.h"

namespace miralux::studio {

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
  // Whether a request holds the token, in any of its three places.
  bool Authorized(const httplib::Request& request) const;
  // The name of the studio's cookie (one studio a port).
  std::string CookieName() const { return "miralux_studio_" + std::to_string(port_); }

 private:
  void Route();
  void RouteConversions();
  void RouteDownloads();

  Studio& studio_;
  std::string token_;
  std::string address_;  // as listened on
  int port_ = 0;
  ListeningServer server_;
};

}  // namespace miralux::studio
