// The command line of miralux-prep: IN OUT.PCX and the options, in any order.
#pragma once

#include <string>
#include <vector>

#include "miralux-prep/prep_target.h"
#include "miralux-prep/tone_map.h"

namespace miralux::prep {

struct PrepOptions {
  std::string input;
  std::string output;
  PrepMode mode = PrepMode::Semigraphic;  // --for
  PrepWindow window;                      // --window
  FitMode fit = FitMode::Fit;             // --fit, --fill, --stretch
  int background_level = 0;               // --fit=LEVEL: 0 black .. 7 white
  ToneCurve tones = ToneCurve::Minitel;   // --tones
  bool help = false;                      // --help
  bool version = false;                   // --version
  bool print_size = false;                // --print-size
  bool colour = false;                    // --colour
};

inline constexpr const char* kPrepUsage =
    "Usage: miralux-prep IN OUT.PCX [options]\n"
    "Prepares any picture (PNG, JPEG, GIF, BMP, TIFF, WebP, PNM, PCX) for miralux:\n"
    "grey, upright, fitted to the Minitel window, as an 8-bit grey PCX.\n"
    "IN or OUT.PCX \"-\" is the standard input or output; \"--\" ends the options.\n"
    "  --for semigraphic|drcs     the conversion it is for (default semigraphic)\n"
    "  --window COL,ROW,WIDTH,HEIGHT\n"
    "                             destination in cells, as /M (default 0,1,40,24)\n"
    "  --fit[=LEVEL]              whole picture, bars in grey level 0..7 (default, 0)\n"
    "  --fill                     window filled, picture cropped\n"
    "  --stretch                  whole picture on the whole window\n"
    "  --tones minitel|linear     greys onto the terminal's real greys (default)\n"
    "                             or read linearly as by the converter\n"
    "  --print-size               once written, WIDTHxHEIGHT of the upright picture\n"
    "                             on the standard output\n"
    "  --help                     this text\n"
    "  --version                  the program's version\n"
    "  --colour                   a 24-bit colour PCX for colour pages (miralux /CO+,\n"
    "                             /DG+ /CO+ with --for drcs): each block, or each\n"
    "                             DRCS pixel, the mean colour of the picture under it\n";

// Reads the arguments (without the program name). False with a message in
// `error` for an unknown option, a bad value or a wrong number of names.
bool ParsePrepOptions(const std::vector<std::string>& arguments, PrepOptions& options,
                      std::string& error);

}  // namespace miralux::prep
