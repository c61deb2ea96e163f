#include "miralux-view/view_options.h"

#include <cctype>
#include <cstring>

#include "common/decimal_argument.h"
#include "viewer/png_writer.h"

namespace miralux::view {

const char kViewUsage[] =
    "Usage: miralux-view [options] PAGE.VDT [OUT.PNG]\n"
    "Shows a videotex page as a Minitel draws it: as a PNG picture in OUT.PNG\n"
    "(8 x 10 pixels a cell), or without OUT.PNG in this terminal (UTF-8, 24-bit\n"
    "colour).\n"
    "The picture's name tells its format: .png, or .pgm and .ppm (netpbm);\n"
    "- as PAGE.VDT reads the standard input, - as OUT.PNG writes a PNG picture\n"
    "to the standard output.\n"
    "  --colour       the colours of a colour Minitel (default: the greys of a\n"
    "                 monochrome one)\n"
    "  --scale N      enlarge the picture N times (1 to 16, default 1)\n"
    "  --time S       the screen S seconds into the page (default: all of it)\n"
    "  --speed BAUD   the line speed for --time: 1200 (default), 4800 or 9600\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "  --blocks       in this terminal, the pixels in half blocks (two pixel\n"
    "                 rows a character) rather than a character a cell\n"
    "After --, every argument is a name.\n";

namespace {

constexpr int64_t kLongestTimeMs = 86400000;  // a day

// Seconds with up to three decimals, into milliseconds.
bool ParseSeconds(const std::string& text, int64_t& ms) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
  if ((whole.empty() && part.empty()) || whole.size() > 6 || part.size() > 3) return false;
  if (dot != std::string::npos && part.empty()) return false;
  int64_t result = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  int64_t fraction = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = i < part.size() ? part[i] : '0';
    if (c < '0' || c > '9') return false;
    fraction = fraction * 10 + (c - '0');
  }
  ms = result * 1000 + fraction;
  return ms <= kLongestTimeMs;
}

}  // namespace

bool ParseViewOptions(const std::vector<std::string>& arguments, ViewOptions& options,
                      std::string& error) {
  std::vector<std::string> names;
  bool options_end = false;  // after "--" every argument is a name
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (options_end || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      names.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name == "--colour" || name == "--color" || name == "--help" || name == "--version" || name == "--blocks") {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
      (name == "--help" ? options.help
       : name == "--version" ? options.version
       : name == "--blocks"  ? options.blocks
                             : options.in_colour) = true;
      continue;
    }
    if (name != "--scale" && name != "--time" && name != "--speed") {
      error = "unknown option '" + argument + "'";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
    if (name == "--scale") {
      if (!tools::ParseDecimal(value, viewer::kLargestScale, options.scale) || options.scale < 1) {
        error = "--scale takes a whole number from 1 to 16, not '" + value + "'";
        return false;
      }
    } else if (name == "--time") {
      if (!ParseSeconds(value, options.time_ms)) {
        error = "--time takes seconds (up to three decimals), not '" + value + "'";
        return false;
      }
      options.timed = true;
    } else {
      int speed = 0;
      if (!tools::ParseDecimal(value, 9600, speed) || (speed != 1200 && speed != 4800 && speed != 9600)) {
        error = "--speed takes 1200, 4800 or 9600, not '" + value + "'";
        return false;
      }
      options.speed = speed;
    }
  }
  if (options.help || options.version) return true;
  if (names.empty() || names.size() > 2) {
    error = names.empty() ? "no page given" : "too many names: give PAGE.VDT [OUT.PNG]";
    return false;
  }
  options.page = names[0];
  if (names.size() == 1) return true;
  options.picture = names[1];
  if (!PictureFormatOf(options.picture, options.format)) {
    error = "'" + options.picture + "' names no picture format: end it with .png, .pgm or .ppm";
    return false;
  }
  if (options.format == PictureFormat::kPgm && options.in_colour) {
    error = "a .pgm picture holds greys: give a .ppm or .png name for --colour";
    return false;
  }
  if (options.blocks) {
    error = "--blocks draws in this terminal: give no picture name with it";
    return false;
  }
  return true;
}

bool PictureFormatOf(const std::string& name, PictureFormat& format) {
  if (name == "-") {
    format = PictureFormat::kPng;
    return true;
  }
  struct Suffix {
    const char* text;
    PictureFormat format;
  };
  constexpr Suffix kSuffixes[] = {
      {".png", PictureFormat::kPng}, {".pgm", PictureFormat::kPgm}, {".ppm", PictureFormat::kPpm}};
  const std::size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const Suffix& s : kSuffixes) {
    const std::size_t n = std::strlen(s.text);
    if (last.size() < n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) {
      same = same && std::tolower(static_cast<unsigned char>(last[last.size() - n + i])) == s.text[i];
    }
    if (same) {
      format = s.format;
      return true;
    }
  }
  return false;
}

}  // namespace miralux::view
