// What every run of the program writes first, and other console texts the
// program-level tests compare whole (UTF-8, as the console shows them).
#pragma once

#include <string>

namespace miralux::testing {

// The banner line, first line of every run.
inline const std::string kBanner = "MIRALUX  2.4  Images PCX => pages vidéotex Minitel\n";

// What clearing the console line writes: CR, 79 spaces, CR.
inline const std::string kClearedLine = "\r" + std::string(79, ' ') + "\r";

// Line n (from 0) of the output, without its line end.
inline std::string Line(const std::string& out, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    start = out.find('\n', start);
    if (start == std::string::npos) return "<no line " + std::to_string(n) + ">";
    ++start;
  }
  return out.substr(start, out.find('\n', start) - start);
}

}  // namespace miralux::testing
