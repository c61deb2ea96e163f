// One conversion: an uploaded picture converted in a directory of its own
// with the mode and the options asked, the program's option files left
// aside (/CZ), and the page it wrote kept with its console lines and the
// command that makes the same page from the command line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "miralux-studio/studio.h"

namespace miralux::studio {

struct ConversionRequest {
  std::shared_ptr<Picture> picture;
  std::string mode;       // a name of kModes; empty: the first
  std::string options;    // extra options in the program's syntax
  // The companion's preparation, when either is given (any picture then goes
  // through miralux-prep first, with the mode and the /M window of the options).
  std::string fit;        // "fit", "fit=LEVEL" (0..7), "fill" or "stretch"; empty: the companion's default
  std::string tones;      // "minitel" or "linear"; empty: the companion's default (none for a page in colour)
  // True once the page no longer waits for the answer: the conversion is
  // dropped, waiting or running.
  std::function<bool()> abandoned;
};

struct ConversionOutcome {
  int http_status = 200;  // 200, or the 4xx/5xx status of the failure
  std::string error;      // on a failure: why, the program's own cause first when it gave one
  std::vector<std::string> lines;  // the program's lines, when it ran
  std::string command;    // the command that was run, when one was
  std::shared_ptr<Conversion> conversion;  // on success, kept in the store
};

// The modes a page offers: the name the page gives, the options that select
// it, between spaces (empty for the program's default). A new mode is one more entry.
struct Mode {
  std::string_view name;
  std::string_view item;
};
inline constexpr Mode kModes[] = {
    {"semigraphic", ""},
    {"drcs", "/D+"},
    {"drcs-greys", "/DG+"},  // DRCS characters, each in two greys
    {"photo", "/J+"},
    {"semigraphic-colour", "/CO+"},  // mosaics, each cell in two of the eight colours of a colour screen
    {"drcs-colour", "/DG+ /CO+"},    // DRCS characters, each in two of those colours
};

inline constexpr std::size_t kLargestPicture = 50u << 20;  // bytes of an upload
inline constexpr std::size_t kLongestOptions = 4096;       // characters of the extra options
inline constexpr const char* kIgnoreOptionFiles = "/CZ";

ConversionOutcome Convert(const ConversionRequest& request, Studio& studio);

// The picture's option file for `conversion`, as the program writes it with
// /CFG from the conversion's own options (its name in `name`, its text in
// `bytes`); false with the reason in `error` when it was not written.
bool SaveOptionFile(Conversion& conversion, Studio& studio, std::string& name, std::string& bytes,
                    std::string& error);

// The status and reason when the request cannot be converted as it is
// (unknown mode, fit or tones, options refused); status 0 when it can.
// `items` gets the extra options split as the program splits them.
int CheckRequest(const ConversionRequest& request, std::vector<std::string>& items, std::string& error);

// What a failed run says, as the page shows it: the cause the program gave
// on standard error first (without the program's name, the file's or the
// studio's directories), else its last line; the hint to choose a
// preparation where the program asks for miralux-prep.
std::string FailureReason(const std::vector<std::string>& out_lines, const std::vector<std::string>& err_lines,
                          const std::vector<std::string>& names);

// `line` without the paths of the studio's working directory `root`.
std::string WithoutWorkingPaths(const std::string& line, const std::string& root);

}  // namespace miralux::studio
