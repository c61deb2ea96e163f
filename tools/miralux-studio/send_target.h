// Where a page is sent: a COM port of the program by its number and an
// optional speed ("1", "2,4800"; the device the studio's MIRALUX_COMn names),
// or a network link to a Minitel by its name and an optional speed
// ("tcp://192.168.1.20:23", "ws://HOST:PORT/PATH,9600"), read by the
// program's own reader and given to the program as COM 1's wire.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace miralux::studio {

struct SendTarget {
  std::string com = "1";   // the /C value the page is sent with
  std::string link;        // a network link's name; empty: the COM port's own device
  bool listener = false;   // the link waits for the Minitel to connect
  bool from_page = false;  // named by the page: a listener keeps to loopback
};

// Reads a target given on the command line (a COM port or a network link).
// False with a one-line reason in `error`.
bool ParseSendTarget(const std::string& text, SendTarget& target, std::string& error);

// Reads a target the page names: a network link only, a listener on a
// loopback address only, whatever the studio's environment allows.
bool ParsePageTarget(const std::string& text, SendTarget& target, std::string& error);

// "COM 2 at 4800 baud", "tcp://192.168.1.20:23", as the page names the target.
std::string TargetName(const SendTarget& target);

// The entries of the program's environment that give it the target: COM 1's
// wire for a link; for the page's listener, other machines kept out.
std::vector<std::string> TargetEnvironment(const SendTarget& target);

// The longest a listener may wait for its Minitel before the page goes out.
inline constexpr std::chrono::seconds kListenerWait{60};

}  // namespace miralux::studio
