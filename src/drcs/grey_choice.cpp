#include "drcs/grey_choice.h"

#include "drcs/candidate_lists.h"
#include "drcs/character_choice.h"
#include "drcs/near_match.h"

namespace miralux {
namespace {

// The shape a choice draws: a set 1 character's own, or none (a uniform cell).
Bitmap ShapeOf(const DrcsState& state) {
  if (state.choice.kind != ChoiceKind::DrcsG1) return Bitmap{};
  return PatternOf(state.patterns, 1, state.choice.number);
}

// What a new character is worth against the grey error: nothing while the
// sets are empty, kDefinitionWeight once they are full, in proportion to the
// characters used between.
int64_t DefinitionWeight(const DrcsState& state) {
  const int used = state.sets[0].used + state.sets[1].used;
  const int all = used + state.remaining_chars;
  return all == 0 ? kDefinitionWeight : int64_t{kDefinitionWeight} * used / all;
}

// A cell no character has the shape of: the nearest candidate, when the
// error it adds (its greys fitted to its own shape) is worth less than a
// new character's definition. On false the choice is back to its start.
bool NearIsEnough(Settings& settings, DrcsState& state, const GreySplit& split, GreyPair in_force) {
  state.forced_near = true;  // the best candidate, whatever its score
  NearMatch(settings, state);
  state.forced_near = false;
  const Bitmap shape = ShapeOf(state);
  const int near = DrawnCostTwice(state.grey_cell, shape, FitGreys(state.grey_cell, shape, in_force), in_force);
  const int own = DrawnCostTwice(state.grey_cell, split.lit, split.greys, in_force);
  if (near - own <= 2 * DefinitionWeight(state)) return true;
  state.choice = CellChoice{};
  return false;
}

}  // namespace

bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, GreyPair in_force) {
  state.grey_cell = BuildGreyCell(sampling, settings, state.column, state.grey_carry);
  const GreySplit split = ChooseGreySplit(state.grey_cell, in_force);
  state.cell.bits = split.lit;
  state.cell.lit = split.lit_count;
  PrepareCellChoice(settings, state);
  const bool chosen =
      split.lit_count != 0 &&
      ((settings.OD != 0 && FindExact(settings, state, DrcsCandidates(state, 1))) ||
       (settings.OP != 0 && !state.forced_near && NearIsEnough(settings, state, split, in_force)));
  if (!chosen && !ChooseCharacter(settings, state)) return false;

  // The shape the cell is drawn with: the character's own (a near one differs
  // from the split; an inverse one is its complement, which the greys fitted
  // to it take care of), or none for a uniform cell.
  const Bitmap shape = ShapeOf(state);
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
