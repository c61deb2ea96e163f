// The prepared picture: the samples' greys, each sample drawn as a block of
// whole pixels, written as an 8-bit PCX with the grey palette (entry v is
// the colour v, v, v). Each pixel's palette grey is chosen so that the
// converter reads the luminance meant for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "miralux-prep/prep_target.h"
#include "miralux-prep/tone_map.h"

namespace miralux::prep {

struct PreparedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height palette greys, row by row
};

// The picture of `samples` (linear luminance of each sample of `grid`, row by
// row) for `mode`. With the Minitel curve in the semigraphic mode every
// block gets the luminance of the level chosen for it cell by cell
// (ChooseMosaicLevelsNearBest); otherwise (the linear curve, or the DRCS mode, whose
// lit and unlit pixels are black and white, exact greys) the grey itself.
PreparedPicture DrawSamples(const std::vector<double>& samples, const SampleGrid& grid,
                            ToneCurve curve, PrepMode mode);

// Writes the picture as a PCX file under `path` through the replacing-file
// service (a temporary name beside it, renamed to `path` once complete), or
// on the standard output for "-". False with the reason in `error`; nothing
// is then left under either name.
bool WritePreparedPcx(const std::string& path, const PreparedPicture& picture, std::string& error);

// Writes a picture file's bytes the same way.
bool WritePictureBytes(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace miralux::prep
