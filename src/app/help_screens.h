// The help screens: the short usage (no arguments) and the full help (/?),
// with a key wait between pages.
#pragma once

namespace miralux {

// "Appuyez une touche pour continuer ... ", one key press, then the line is
// cleared; nothing at all when progress is not shown (a pipe, a log).
void KeyWait();

void ShowShortUsage();
void ShowFullHelp();

}  // namespace miralux
