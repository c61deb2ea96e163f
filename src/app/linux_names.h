// The Linux names of a run's files beside their DOS names: a name that fits
// the DOS rules (8.3, code page 437, 79 characters) keeps the names the
// program has always given; a longer one, a phone photograph's, is kept whole
// as the user gave it, for its pages and its option file too, so that no name
// stands for another file or produces a name the user did not give.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace miralux {

// True when the DOS rules keep a name (UTF-8, with its directory) as it is,
// case aside: every character has a code page 437 form, the name part has
// at most 8 characters, the extension at most 4, the directory at most 67,
// the whole at most 79.
bool FitsDosRules(std::string_view linux_name);

// Fills picture_file, output_stem and output_extension from the names as
// given, once NormaliseNames has made the DOS names; for a long name,
// PcxName, OutputBase and EX then show the long name instead of its cut
// upper-case form.
void SetLinuxNames(Settings& settings);

// The name "-": the picture comes from the standard input.
inline constexpr std::string_view kStandardInputName = "-";

}  // namespace miralux
