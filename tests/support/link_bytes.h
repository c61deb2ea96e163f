// The link's own sequences as a Minitel receives them, written out byte by
// byte for the program-level tests (independent of the program's tables):
// the probe (four NULs, the status query, four NULs), the opening (the
// status query's end, then XON) and the closing.
#pragma once

#include <string>

namespace miralux::testing {

inline const std::string kProbe("\x00\x00\x00\x00\x1B\x39\x70\x00\x00\x00\x00", 11);
inline const std::string kOpening = "\x1B\x39\x7F\x11";
inline const std::string kClosing = "\x1B\x39\x7F";

}  // namespace miralux::testing
