// The PCX re-save: what the program sees of the picture (cut to P, sampled
// to the grid of the M window with RD samples per cell, corrected by L) as
// an 8-bit PCX file of 64 grey levels, named after the program (+ ".PCX").
// The PCX action writes it in the current directory, the photo mode in the
// run's private directory. It is written beside its final name and renamed
// over it, in one step, once complete.
#pragma once

#include <functional>
#include <string_view>

#include "picture/sampling.h"
#include "settings/settings.h"

namespace miralux {

// Fills SampleRows 1 to RD.y with target_width 6-bit samples each, for the
// next character row of the window. The run hands in the DRCS sampling.
using RowSource = std::function<void()>;

// Writes the picture, one window row after the other from `rows`, as
// `base_name` + ".PCX" in the current directory, or as the Linux path
// `private_path` when one is given (the console names it `base_name` +
// ".PCX" all the same). True when that file exists under its final name.
// Refuses, before writing anything, a picture that is itself the file of the
// current directory. A write error or a failed move leaves the older file as
// it was, no temporary file, and fails.
bool ResavePcx(const Settings& settings, Sampling& sampling, const RowSource& rows, std::string_view base_name,
               std::string_view private_path = {});

}  // namespace miralux
