// The choice for one cell in greys (DG): its pixel greys with the error
// carried to it, the two greys and the split of the least error, the
// character for the split by the usual choice (an allocated character of
// the same shape or of its complement, a near one or the cell in one grey,
// a new one), then the two greys fitted to the shape the character really
// has, and the error left carried on.
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "drcs/drcs_state.h"
#include "picture/sampling.h"

namespace miralux {

// What a new character is worth against the grey error: nothing while the
// sets are empty, kDefinitionWeight once they are full, in proportion to the
// characters used between; and falling to nothing as the page ends with
// characters still free (fewer than kCellsPerFreeCharacter cells to come
// for each), since a character left over serves no cell.
int64_t DefinitionWeight(const DrcsState& state);

// Fills state.grey_cell, state.cell, state.choice and state.grey_colours for
// cell state.column, with the colours in force before it. `settings` are the
// choice's (PrepareCellChoice may switch OP on). False only when a new
// character is needed and set 1 is full.
bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, GreyPair in_force);

}  // namespace miralux
