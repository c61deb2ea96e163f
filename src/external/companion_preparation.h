// A picture in one of the common formats (PNG, JPEG, GIF, BMP, TIFF, WebP,
// PNM) made into the grey PCX file the conversion reads, by the companion
// program miralux-prep run as a separate process: the decoders of outside
// formats stay out of the run and away from the Minitel line, and a crash
// or a resource limit there ends only the companion. It prepares the
// picture for the run's own window (M) and mode (the DRCS grid for D, the
// PCX re-save and the photo, the mosaic one otherwise), with its defaults
// (the whole picture fitted, the terminal's greys), into the run's private
// working directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run_directory.h"
#include "settings/settings.h"

namespace miralux {

// The companion's file name, looked for next to the program, then along PATH.
inline constexpr const char* kCompanionName = "miralux-prep";

// What the preparation gives the run.
struct CompanionPicture {
  std::string pcx_path;  // the prepared PCX file's Linux path
  uint32_t width = 0;    // the picture's own size, upright
  uint32_t height = 0;
};

// The companion's Linux path: `program_directory`/miralux-prep when it is an
// executable file there, else the first executable file of that name in the
// absolute directories of PATH (`path_variable`, UTF-8); empty when none.
std::string FindCompanion(const std::string& program_directory, const std::string& path_variable);

// The companion's argument vector for the picture `picture_path` (a Linux
// path) and the prepared file `pcx_path`; with CO the colour picture for
// the mosaic page and for the DRCS page in two colours a cell (D with DG).
std::vector<std::string> CompanionArguments(const std::string& companion, const Settings& settings,
                                            const std::string& picture_path, const std::string& pcx_path);

// Prepares the picture at Linux path `picture_path` for `settings`. False
// when it cannot be done, after one message line (the companion writes its
// own reason on standard error before it).
bool PrepareWithCompanion(const Settings& settings, const std::string& picture_path,
                          platform::RunDirectory& directory, CompanionPicture& picture);

}  // namespace miralux
