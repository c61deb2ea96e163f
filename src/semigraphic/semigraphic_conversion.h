// The semigraphic conversion: every cell of the window becomes one mosaic
// character of 2 by 3 blocks in two grey levels, handed to the encoder, and
// the result is saved as a .VDT file with a one-line report.
#pragma once

#include <cstdint>
#include <functional>

#include "settings/settings.h"
#include "picture/pcx_reader.h"
#include "picture/sampling.h"
#include "semigraphic/mosaic_cell.h"
#include "semigraphic/semigraphic_setup.h"
#include "videotex/conversion.h"

namespace miralux {

// Writes cell k of the window (its samples in state.cell_samples) at screen
// row y, choosing among equivalent forms so that the encoder's run goes on.
void PutMosaicCell(Conversion& conversion, const Settings& settings, const Sampling& sampling,
                   SemigraphicState& state, int k, uint8_t y);

// Writes a cell of chosen blocks, as PutMosaicCell; `two_levels`: the
// picture is drawn in black and white only (its limits are close).
void PutMosaicBlocks(Conversion& conversion, const Settings& settings, bool two_levels,
                     const MosaicBlocks& blocks, SemigraphicState& state, int k, uint8_t y);

// Every character row of the window in turn, with the progress " Ligne n°"
// on the console and the screen row placed (scrolled in past row 24 in the
// roll mode); put_row writes the row's cells at screen row y.
void ConvertCharacterRows(Conversion& conversion, const Settings& settings,
                          const std::function<void(uint8_t)>& put_row);

// Converts every row of the window, with the progress " Ligne n°" on the console.
void ConvertSemigraphic(Conversion& conversion, const Settings& settings, PcxReader& reader,
                        Sampling& sampling, SemigraphicState& state);

// The whole page: the opening codes, the cells (in colour with CO), the
// closing codes. Always succeeds in this mode.
bool ConvertSemigraphicPicture(Conversion& conversion, Settings& settings, PcxReader& reader,
                               Sampling& sampling, SemigraphicState& state);

// Completes the codes, writes the report line and, unless T is on, the file
// OutputBase + EX, which replaces an older one only once it is complete.
// display_rate: characters a second of the RL speed. False, after
// "Sauvegarde impossible", when the file could not be created or written.
bool SaveSemigraphic(Conversion& conversion, const Settings& settings, const Sampling& sampling,
                     const SemigraphicState& state, uint32_t display_rate);

}  // namespace miralux
