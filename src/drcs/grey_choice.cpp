#include "drcs/grey_choice.h"

#include <algorithm>

#include "drcs/candidate_lists.h"
#include "drcs/character_choice.h"
#include "drcs/near_match.h"

namespace miralux {
namespace {

// A shape of every pixel lit: the full block, DEL.
Bitmap FullShape() {
  Bitmap full;
  full.fill(0xFF);
  return full;
}

// The shape a choice draws: a set 1 character's own, the full block, or none
// (the space).
Bitmap ShapeOf(const DrcsState& state) {
  if (state.choice.kind == ChoiceKind::Full) return FullShape();
  if (state.choice.kind != ChoiceKind::DrcsG1) return Bitmap{};
  return PatternOf(state.patterns, 1, state.choice.number);
}

// A cell no character has the shape of: the nearest candidate, or the cell
// in one grey, whichever costs less, when the error it adds (its greys
// fitted to its shape) is worth less than a new character's definition. On
// false the choice is back to its start.
bool NearIsEnough(Settings& settings, DrcsState& state, const GreySplit& split, GreyPair in_force,
                  int blank_saving) {
  state.forced_near = true;  // the best candidate, whatever its score
  NearMatch(settings, state);
  state.forced_near = false;
  const auto drawn_as = [&](const Bitmap& shape) {
    const GreyPair greys = FitGreys(state.grey_cell, shape, in_force, kGreyChangeWeight, blank_saving);
    return DrawnCostTwice(state.grey_cell, shape, greys, in_force, kGreyChangeWeight, blank_saving);
  };
  const int near = drawn_as(ShapeOf(state));
  const int space = drawn_as(Bitmap{});
  const int full = drawn_as(FullShape());
  const int own = DrawnCostTwice(state.grey_cell, split.lit, split.greys, in_force, kGreyChangeWeight, blank_saving);
  if (std::min({near, space, full}) - own > 2 * DefinitionWeight(state)) {
    state.choice = CellChoice{};
    return false;
  }
  if (std::min(space, full) < near) {
    // One grey: the split agrees with its unlit pixels for the space, with
    // its lit ones for the full block.
    state.choice = CellChoice{};
    state.choice.kind = full < space ? ChoiceKind::Full : ChoiceKind::Blank;
    state.choice.quality = static_cast<uint8_t>(full < space ? split.lit_count : kCellPixels - split.lit_count);
  }
  return true;
}

// What leaving the cell black saves (see kBlankSaving): with OV, where the
// row so far ends in a cell that was left black too (or the row begins
// here); 0 where the cursor is at the cell anyway, or without OV.
int BlankSaving(const Settings& settings, const DrcsState& state) {
  if (settings.OV == 0) return 0;
  if (state.column == 0) return kBlankSaving;
  // The choice and greys are still those of the cell to the left: a space
  // (or a character in one grey, written as one) on black.
  const GreyPair left = state.grey_colours;
  const ChoiceKind kind = state.choice.kind;
  const bool space = kind == ChoiceKind::Blank || (kind == ChoiceKind::DrcsG1 && left.foreground == left.background);
  return space && left.background == kBlack ? kBlankSaving : 0;
}

}  // namespace

int64_t DefinitionWeight(const DrcsState& state) {
  const int used = state.sets[0].used + state.sets[1].used;
  const int all = used + state.remaining_chars;
  const int64_t weight = all == 0 ? kDefinitionWeight : int64_t{kDefinitionWeight} * used / all;
  const int64_t cells_wanted = int64_t{kCellsPerFreeCharacter} * state.remaining_chars;
  if (state.remaining_cells >= cells_wanted) return weight;
  return weight * state.remaining_cells / cells_wanted;
}

bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, GreyPair in_force) {
  const int blank_saving = BlankSaving(settings, state);
  state.grey_cell = BuildGreyCell(sampling, settings, state.column, state.grey_carry);
  const GreySplit split = ChooseGreySplit(state.grey_cell, in_force, kGreyChangeWeight, blank_saving);
  state.cell.bits = split.lit;
  state.cell.lit = split.lit_count;
  PrepareCellChoice(settings, state);
  const bool chosen =
      split.lit_count != 0 && split.lit_count != kCellPixels &&
      ((settings.OD != 0 && FindExact(settings, state, DrcsCandidates(state, 1))) ||
       (settings.OP != 0 && !state.forced_near && NearIsEnough(settings, state, split, in_force, blank_saving)));
  if (!chosen && !ChooseCharacter(settings, state)) return false;

  // The shape the cell is drawn with: the character's own (a near one differs
  // from the split; an inverse one is its complement, which the greys fitted
  // to it take care of), the full block or the space for a uniform cell.
  const Bitmap shape = ShapeOf(state);
  state.grey_colours = FitGreys(state.grey_cell, shape, in_force, kGreyChangeWeight, blank_saving);

  // What the cell's own split could not avoid (greys the terminal lacks) is
  // left where it is: carried on, it would only dither flat areas between
  // two greys. What the character's shape adds to it is carried on.
  const int drawn = ResidualTwice(state.grey_cell, shape, state.grey_colours);
  const int own = ResidualTwice(state.grey_cell, split.lit, split.greys);
  CarryGreyError(state.grey_carry, state.column, drawn - own, settings.BW.propagation);
  return true;
}

}  // namespace miralux
