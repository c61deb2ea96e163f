// The in-place progress spinner: a backspace, then the next of the four
// characters "-", "\", "|", "/", cycling. Each user keeps its own Spinner
// record (or shares one, as the picture sampling and the DRCS loop do).
#pragma once

#include <cstdint>

namespace miralux::platform {

// The spinner's characters, in the order they are drawn.
inline constexpr char kSpinnerChars[4] = {'-', '\\', '|', '/'};

struct Spinner {
  uint8_t position = 0;  // index into kSpinnerChars of the character drawn next, 0 to 3
};

// Writes a backspace and the character at the spinner's position, then moves
// the position on to the next character (after "/" comes "-" again).
void DrawSpinner(Spinner& spinner);

}  // namespace miralux::platform
