// The keyboard: one key press read without echo.
#pragma once

namespace miralux::platform {

// Waits for one key press without echo. On a terminal a whole escape sequence
// (function and arrow keys) counts as one press; when standard input is not a
// terminal one byte is read; at end of input it returns at once.
void WaitKey();

}  // namespace miralux::platform
