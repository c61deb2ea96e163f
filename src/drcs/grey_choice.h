// The choice for one cell in greys (DG): its pixel greys with the error
// carried to it, the two greys and the split of the least error, the
// character for the split by the usual choice (an allocated character of
// the same shape or of its complement, a near one or the cell in one grey,
// a new one) from the mosaic-side set, or a text-side character on the
// background of the zone it stands in, whichever costs least; then the greys
// fitted to the shape the character really has, and the error left carried
// on.
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "drcs/drcs_state.h"
#include "picture/sampling.h"

namespace miralux {

// Weight of a text-side (G'0) cell drawn while the terminal is on the
// mosaic side, against the grey error: SI before it and SO back after, and
// the colour the cells after it often need again: twice a colour code's
// weight.
inline constexpr int kSideChangeWeight = 2 * kGreyChangeWeight;

// Where a cell stands: the colours in force before it, the background a
// text-side character shows there (that of the cell to its left, black at
// the row's start) and whether the terminal is on the text side.
struct GreyPlace {
  GreyPair in_force;
  uint8_t zone = 0;
  bool text_side = false;
};

// What a new character is worth against the grey error: nothing while the
// sets are empty, kDefinitionWeight once they are full, in proportion to the
// characters used between; and falling to nothing as the page ends with
// characters still free (fewer than kCellsPerFreeCharacter cells to come
// for each), since a character left over serves no cell.
int64_t DefinitionWeight(const DrcsState& state);

// Fills state.grey_cell, state.cell, state.choice and state.grey_colours for
// cell state.column at `place`. `settings` are the choice's (PrepareCellChoice
// may switch OP on). False only when a new character is needed and both sets
// are full.
bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, const GreyPlace& place);

}  // namespace miralux
