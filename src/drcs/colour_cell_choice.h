// The choice for one cell in colour (DG with CO): its pixels' light with
// the light owed to it, the two colours and their mix of the least error,
// then the cheapest way to draw it: a character of the mosaic-side set
// whose shape (or its complement) suits it in the colours fitted to it, a
// text-side character on the background of its zone, the cell in one
// colour, or a new character worth its definition; the light the drawing
// leaves owed is carried on to the cells around.
#pragma once

#include "settings/settings.h"
#include "drcs/drcs_state.h"
#include "drcs/grey_choice.h"

namespace miralux {

// Fills state.colour_cell, state.cell, state.choice and state.grey_colours
// (the colours) for cell state.column at `place`, from the sample rows in
// state.colour_sampling.cell_rows. `settings` are the choice's
// (PrepareCellChoice may switch OP on). Without OP (and before the sets are
// spent) only a character of the very shape wanted is taken from the sets.
// False only when a new character is needed and both sets are full.
bool ChooseColourCell(Settings& settings, DrcsState& state, const GreyPlace& place);

}  // namespace miralux
