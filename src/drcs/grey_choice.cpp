#include "drcs/grey_choice.h"

#include "drcs/character_choice.h"

namespace miralux {

bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, GreyPair in_force) {
  state.grey_cell = BuildGreyCell(sampling, settings, state.column, state.grey_carry);
  const GreySplit split = ChooseGreySplit(state.grey_cell, in_force);
  state.cell.bits = split.lit;
  state.cell.lit = split.lit_count;
  PrepareCellChoice(settings, state);
  if (!ChooseCharacter(settings, state)) return false;

  // The shape the cell is drawn with: the character's own (a near one differs
  // from the split; an inverse one is its complement, which the greys fitted
  // to it take care of), or none for a uniform cell.
  Bitmap shape{};
  if (state.choice.kind == ChoiceKind::DrcsG1) shape = PatternOf(state.patterns, 1, state.choice.number);
  state.grey_colours = FitGreys(state.grey_cell, shape, in_force);

  // What the cell's own split could not avoid (greys the terminal lacks) is
  // left where it is: carried on, it would only dither flat areas between
  // two greys. What the character's shape adds to it is carried on.
  const int drawn = ResidualTwice(state.grey_cell, shape, state.grey_colours);
  const int own = ResidualTwice(state.grey_cell, split.lit, split.greys);
  CarryGreyError(state.grey_carry, state.column, drawn - own, settings.BW.propagation);
  return true;
}

}  // namespace miralux
