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
#include <limits>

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

// The shape of every pixel lit: the full block, DEL.
Bitmap FullShape();

// The shape state.choice draws: a DRCS character's own, the full block, or
// none (the space).
Bitmap ShapeOf(const DrcsState& state);

// Pixels where two shapes agree.
int Agreement(const Bitmap& a, const Bitmap& b);

// Pixels where `shape`, or its complement, agrees with `wanted`: the
// pixels credited to a cell drawn with it (the greys or colours fitted to
// it may draw it either way round).
uint8_t AgreementEitherWay(const Bitmap& shape, const Bitmap& wanted);

// One way to draw a cell and its cost (an error and weights, of the greys
// or of the colours); a new character is allocated only once chosen.
template <typename Cost>
struct CellOption {
  CellChoice choice;
  Cost cost = std::numeric_limits<Cost>::max();
  bool new_in_text_set = false;
  bool new_in_mosaic_set = false;
};

template <typename Cost>
void Consider(CellOption<Cost>& best, const CellOption<Cost>& option) {
  if (option.cost < best.cost) best = option;
}

// What leaving the cell state.column black saves (see kBlankSaving): with OV,
// where the row so far ends in a cell that was left black too (state.choice
// and state.grey_colours are still the cell to the left's), or the row
// begins here; 0 where the cursor is at the cell anyway, or without OV.
int BlankSaving(const Settings& settings, const DrcsState& state);

// Takes the cell as a new character: in set 0 with the shape `text`
// (credited `quality` agreeing pixels), or else in set 1 with the cell's own
// shape (state.cell), a near character within the PE threshold taken before
// it, as in every DRCS page. False when that set is full.
bool TakeNewCharacter(const Settings& settings, DrcsState& state, bool in_text_set, const GreySplit& text,
                      uint8_t quality);

// Fills state.grey_cell, state.cell, state.choice and state.grey_colours for
// cell state.column at `place`. `settings` are the choice's (PrepareCellChoice
// may switch OP on). False only when a new character is needed and both sets
// are full.
bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, const GreyPlace& place);

}  // namespace miralux
