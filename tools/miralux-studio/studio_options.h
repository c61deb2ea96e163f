// miralux-studio's command line: the address and port to listen on, whether
// to open the browser, and where pages are sent (a serial port or a network
// link).
#pragma once

#include <string>
#include <vector>

#include "miralux-studio/send_target.h"

namespace miralux::studio {

inline constexpr int kDefaultPort = 8040;

struct StudioOptions {
  std::string listen = "127.0.0.1";  // --listen ADDRESS
  int port = kDefaultPort;           // --port N (0: any free port)
  bool port_given = false;           // --port was given: that port or none
  bool open = false;                 // --open: start the browser on the address
  SendTarget com;                    // --com N[,SPEED] or --com LINK[,SPEED]
  bool help = false;
  bool version = false;
};

// Reads the arguments (without the program name). On a bad argument returns
// false with a one-line description in `error`.
bool ParseStudioOptions(const std::vector<std::string>& arguments, StudioOptions& options, std::string& error);

extern const char kStudioUsage[];

}  // namespace miralux::studio
