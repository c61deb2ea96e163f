// The DRCS pages in greys (/DG+) against the picture, pixel by pixel: for
// each picture, the page made by miralux-prep --for drcs --stretch and
// miralux /DG+, played through the project's videotex decoder; its mean
// pixel error against the picture's own grey, beside the format's limit
// (every cell in its best two terminal greys, every pixel the nearer, with
// no bound on characters or bytes), the mosaic page made through the
// companion and the lit/unlit DRCS page (/D+) of the same prepared picture.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace miralux::measure {

// The programs and the options passed to miralux-prep.
struct GreyDrcsRun {
  std::string miralux;
  std::string prep;
  std::vector<std::string> prep_options;  // after --stretch
  std::string scratch;                    // an empty directory to work in
  // Runs a program with arguments in a directory; true when it ends with 0.
  std::function<bool(const std::string&, const std::vector<std::string>&, const std::string&)> run;
};

// Whether the test picture of file name `name` is a photograph: all but
// the drawings and the micrograph (horse.gif, text.pgm, ihc.png).
inline bool IsPhotograph(const std::string& name) {
  return name != "horse.gif" && name != "text.pgm" && name != "ihc.png";
}

// Prints the table for `pictures` and whether the aims are met: the mean
// error within 1.25 times the limit on the photographs, below the mosaic
// page on every picture, and at most 1.2 times the bytes of the /D+ page.
// Returns 0 when they are, 1 when not, 2 when a step fails.
int MeasureGreyDrcs(const GreyDrcsRun& run, const std::vector<std::string>& pictures);

}  // namespace miralux::measure
