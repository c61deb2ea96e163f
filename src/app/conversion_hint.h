// Pictures told by their first bytes: the start of a picture file, and the
// line that follows the refusal of a PCX picture in true colours (24 or 32
// bits a pixel, as common tools write photographs), which the PCX reader
// refuses and the companion miralux-prep reads. That line goes to standard
// error and gives the command that makes a PCX file of the picture. (The
// other formats the companion reads are prepared by it in the run itself.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace miralux {

// The start of a picture file: its Linux path (empty when the file cannot
// be opened) and its first bytes, as many as tell its format.
struct PictureStart {
  std::string path;
  std::vector<uint8_t> first_bytes;
};

// The start of the file at `linux_path`.
PictureStart ReadPictureStart(std::string_view linux_path);

// The hint for the run's picture file, whose start is `start`; empty when
// it is none of those pictures.
std::string PictureConversionHint(const Settings& settings, const PictureStart& start);

// Writes that hint, when there is one, on standard error.
void HintPictureConversion(const Settings& settings, const PictureStart& start);

}  // namespace miralux
