// What every run of the program writes first, and other console texts the
// program-level tests compare whole (UTF-8, as the console shows them).
#pragma once

#include <string>

namespace miralux::testing {

// The banner line, first line of every run.
inline const std::string kBanner = "MIRALUX  2.4  Images PCX => pages vidéotex Minitel\n";

// What clearing the console line writes: CR, 79 spaces, CR.
inline const std::string kClearedLine = "\r" + std::string(79, ' ') + "\r";

}  // namespace miralux::testing
