// miralux-view's command line: the page, the picture to write (none: the
// page goes to the terminal), grey or colour, the scale, and the moment of
// the page to show at a line speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miralux::view {

// The picture's format, told by its name.
enum class PictureFormat : uint8_t { kPng, kPgm, kPpm };

struct ViewOptions {
  std::string page;          // the videotex file; "-" the standard input
  std::string picture;       // the picture to write ("-" the standard output); empty: show in the terminal
  PictureFormat format = PictureFormat::kPng;  // by the picture's name
  bool in_colour = false;    // --colour
  int scale = 1;             // --scale N, 1..16
  bool timed = false;        // --time given
  int64_t time_ms = 0;       // --time S, in milliseconds
  int32_t speed = 1200;      // --speed BAUD: 1200, 4800 or 9600
  bool help = false;         // --help
  bool version = false;      // --version
  bool blocks = false;       // --blocks: the terminal preview in half blocks
};

// The format a picture's name asks for: a name ending ".png", ".pgm" or
// ".ppm" in any case, and "-" (the standard output) PNG. False for any
// other name.
bool PictureFormatOf(const std::string& name, PictureFormat& format);

// Reads the arguments (without the program name). On a bad argument returns
// false with a one-line description in `error`.
bool ParseViewOptions(const std::vector<std::string>& arguments, ViewOptions& options,
                      std::string& error);

extern const char kViewUsage[];

}  // namespace miralux::view
