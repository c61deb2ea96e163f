#include "drcs/colour_cell_choice.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "drcs/character_choice.h"

namespace miralux {
namespace {

constexpr int kTextSet = 0;
constexpr int kMosaicSet = 1;

// Characters of the sets judged in full for a cell, the likeliest by their
// quarters.
constexpr std::size_t kCharactersJudgedInFull = 4;

// One way to draw the cell and its cost.
using ColourOption = CellOption<float>;

// A cell of two colours: the cheapest of the characters of both sets (the
// very shape wanted only, without OP), the cell in one colour (with OP), and
// a new character in set 1, or in set 0 once set 1 is full, worth the
// definition's weight. False when none is allowed (both sets full and no
// near choice).
bool ChooseAmongColourSets(const Settings& settings, DrcsState& state, const GreySplit& split,
                           const GreyPlace& place) {
  const ColourCell& cell = state.colour_cell;
  const GreyPair in_force = place.in_force;
  const float side = place.text_side ? 0.0f : 2 * kColourChangeWeight;
  const float definition =
      static_cast<float>(DefinitionWeight(state)) * kColourDefinitionWeight / static_cast<float>(kDefinitionWeight);
  const bool near_allowed = settings.OP != 0 || state.forced_near;
  const bool exact_allowed = settings.OD != 0;
  ColourOption best;

  // The characters of both sets judged by their quarters, the likeliest
  // judged in full.
  std::array<ColourOption, kCharactersJudgedInFull> likeliest{};
  const DrcsSet& mosaic = state.sets[kMosaicSet];
  const Bitmap inverse = Complement(split.lit);
  for (uint8_t j = 1; j <= mosaic.used; ++j) {
    const Bitmap& shape = PatternOf(state.patterns, kMosaicSet, j);
    const bool exact = shape == split.lit || shape == inverse;
    if (!(near_allowed || (exact && exact_allowed))) continue;
    ColourOption option;
    option.choice = {j, static_cast<CellAttributes>(attr::kDrcs | attr::kMosaic), ChoiceKind::DrcsG1, 0, false};
    option.cost = FitColoursByQuarters(cell, shape, in_force).cost;
    KeepCheapest(likeliest, option);
  }

  // Set 0: the mix of the zone's background and one colour, wanted once
  // set 0 holds a character or set 1 is full.
  const bool mosaic_room = mosaic.used < mosaic.capacity;
  const DrcsSet& text_set = state.sets[kTextSet];
  const bool text_wanted = text_set.used > 0 || !mosaic_room;
  const GreySplit text = text_wanted ? ChooseColourZoneSplit(cell, place.zone, in_force.foreground) : GreySplit{};
  const bool text_shape = text.lit_count != 0 && text.lit_count != kCellPixels;
  for (uint8_t j = 1; text_wanted && j <= text_set.used; ++j) {
    const Bitmap& shape = PatternOf(state.patterns, kTextSet, j);
    if (!(near_allowed || (text_shape && shape == text.lit && exact_allowed))) continue;
    ColourOption option;
    option.choice = {j, attr::kDrcs, ChoiceKind::DrcsG0, 0, false};
    option.cost = FitZoneColoursByQuarters(cell, shape, place.zone, in_force.foreground).cost + side;
    KeepCheapest(likeliest, option);
  }
  for (ColourOption& option : likeliest) {
    if (option.cost == std::numeric_limits<float>::max()) break;
    const bool text_side = option.choice.kind == ChoiceKind::DrcsG0;
    const Bitmap& shape = PatternOf(state.patterns, text_side ? kTextSet : kMosaicSet, option.choice.number);
    option.cost = text_side ? FitZoneColours(cell, shape, place.zone, in_force.foreground).cost + side
                            : FitColours(cell, shape, in_force).cost;
    Consider(best, option);
  }

  if (near_allowed) {
    const float space = FitColours(cell, Bitmap{}, in_force).cost;
    const float full = FitColours(cell, FullShape(), in_force).cost;
    ColourOption one_colour;
    one_colour.choice.kind = full < space ? ChoiceKind::Full : ChoiceKind::Blank;
    one_colour.choice.quality = static_cast<uint8_t>(full < space ? split.lit_count : kCellPixels - split.lit_count);
    one_colour.cost = std::min(space, full);
    Consider(best, one_colour);
  }

  if (!state.forced_near) {
    const bool text_room = text_shape && text_set.used < text_set.capacity;
    ColourOption option;
    if (mosaic_room) {
      option.cost = ColourDrawnCost(cell, split.lit, split.greys, in_force) + definition;
      option.new_in_mosaic_set = true;
    } else if (text_room) {
      option.cost = FitZoneColours(cell, text.lit, place.zone, in_force.foreground).cost + side + definition;
      option.new_in_text_set = true;
    }
    Consider(best, option);
  }

  if (best.cost == std::numeric_limits<float>::max()) return false;
  if (best.new_in_text_set || best.new_in_mosaic_set) {
    return TakeNewCharacter(settings, state, best.new_in_text_set, text, AgreementEitherWay(text.lit, split.lit));
  }
  state.choice = best.choice;
  // The pixels credited: those of the character's shape that agree with the
  // cell's own (the space's and the full block's are set above).
  if (state.choice.kind == ChoiceKind::DrcsG0 || state.choice.kind == ChoiceKind::DrcsG1) {
    state.choice.quality = AgreementEitherWay(ShapeOf(state), split.lit);
  }
  return true;
}

}  // namespace

bool ChooseColourCell(Settings& settings, DrcsState& state, const GreyPlace& place) {
  const GreyPair in_force = place.in_force;
  state.colour_cell = BuildColourCell(state.colour_sampling.cell_rows, settings, state.column, state.colour_carry);
  const ColourCell& cell = state.colour_cell;
  const GreySplit split = ChooseColourSplit(cell, in_force);
  state.cell.bits = split.lit;
  state.cell.lit = split.lit_count;
  PrepareCellChoice(settings, state);
  if (split.lit_count == 0 || split.lit_count == kCellPixels) {
    ChooseCharacter(settings, state);  // the space or the full block
  } else if (!ChooseAmongColourSets(settings, state, split, place)) {
    return false;
  }

  // The colours of the shape the cell is drawn with; a set 0 character
  // shows its zone's background.
  const Bitmap shape = ShapeOf(state);
  state.grey_colours = state.choice.kind == ChoiceKind::DrcsG0
                           ? FitZoneColours(cell, shape, place.zone, in_force.foreground).colours
                           : FitColours(cell, shape, in_force).colours;
  // The light left undrawn is carried on as BW's propagation says, as in
  // greys (70 %, 11 sixteenths, by default): colours between the eight come
  // of it, but a cell can only make up for it whole, in its two colours, and
  // all of it carried shows as rows of cells in the colour owed (a pale
  // yellow drawn in yellow and white, with a row of pink cells every few
  // rows). On the test pictures the default gave 5 % more seen error than
  // all of it on average and 2 % less on the worst picture, for 12 % fewer
  // bytes.
  CarryColourError(state.colour_carry, state.column, ColourResidual(cell, shape, state.grey_colours),
                   settings.BW.propagation);
  return true;
}

}  // namespace miralux
