// The semigraphic conversion in colour (CO): each character row sampled in
// linear red, green and blue, its cells chosen in two of the eight colours
// with the error carried on, and written through the same encoder as the
// grey cells.
#pragma once

#include "picture/pcx_reader.h"
#include "picture/sampling.h"
#include "semigraphic/semigraphic_setup.h"
#include "settings/settings.h"
#include "videotex/conversion.h"

namespace miralux {

// Converts every row of the window in colour, as ConvertSemigraphic does in
// greys; the grey histogram counts the blocks of each colour.
void ConvertColourRows(Conversion& conversion, const Settings& settings, PcxReader& reader,
                       Sampling& sampling, SemigraphicState& state);

}  // namespace miralux
