#include "drcs/grey_choice.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "drcs/candidate_lists.h"
#include "drcs/character_choice.h"
#include "drcs/near_match.h"

namespace miralux {
namespace {

constexpr int kTextSet = 0;
constexpr int kMosaicSet = 1;

// The first set 0 character of exactly `shape` (its complement would need
// inverse video, whose codes cost more than they save): its number, or 0.
uint8_t FindTextSetShape(const DrcsState& state, const GreySplit& shape) {
  const DrcsSet& set = state.sets[kTextSet];
  for (uint8_t j = 1; j <= set.used; ++j) {
    if (set.lit_counts[j - 1] == shape.lit_count && PatternOf(state.patterns, kTextSet, j) == shape.lit) return j;
  }
  return 0;
}

// One way to draw the cell: the choice, the cost twice (error and weights).
using GreyOption = CellOption<int>;

// The colours of a shape drawn from set 0: the lit pixels' fitted grey on
// the zone's background.
GreyPair TextSetGreys(const CellGreys& cell, const Bitmap& shape, const GreyPlace& place) {
  const GreyPair in_force{place.in_force.foreground, place.zone};
  return {FitGreys(cell, shape, in_force).foreground, place.zone};
}

// A cell of two greys no set 1 character has the shape of: the cheapest of
// a set 0 character of its shape on the zone's background, a near set 1
// character or the cell in one grey (under OP, or once no character is
// left), and a new character in either set, worth the definition's weight.
// False when none is allowed (no near choice, both sets full).
bool ChooseAmongSets(const Settings& settings, DrcsState& state, const GreySplit& split, const GreyPlace& place,
                     int blank_saving) {
  const CellGreys& cell = state.grey_cell;
  const GreyPair in_force = place.in_force;
  const int side_twice = place.text_side ? 0 : 2 * kSideChangeWeight;
  const int own = DrawnCostTwice(cell, split.lit, split.greys, in_force, kGreyChangeWeight, blank_saving);
  const int definition_twice = static_cast<int>(2 * DefinitionWeight(state));
  GreyOption best;

  // Set 0: the shape of the pixels away from the zone's background, wanted
  // once set 0 holds a character or set 1 is full.
  const bool mosaic_room = state.sets[kMosaicSet].used < state.sets[kMosaicSet].capacity;
  const bool text_wanted = state.sets[kTextSet].used > 0 || !mosaic_room;
  const GreySplit text = text_wanted ? ChooseZoneSplit(cell, place.zone, in_force.foreground) : GreySplit{};
  const bool text_shape = text.lit_count != 0 && text.lit_count != kCellPixels;
  const uint8_t quality = AgreementEitherWay(text.lit, split.lit);
  const GreyPair text_in_force{in_force.foreground, place.zone};
  const int text_cost = text_shape ? DrawnCostTwice(cell, text.lit, text.greys, text_in_force) + side_twice : 0;
  if (text_shape && settings.OD != 0) {
    if (const uint8_t j = FindTextSetShape(state, text)) {
      GreyOption option;
      option.choice = {j, attr::kDrcs, ChoiceKind::DrcsG0, quality, false};
      option.cost = text_cost;
      Consider(best, option);
    }
  }

  if (settings.OP != 0 || state.forced_near) {
    const bool forced = state.forced_near;
    state.forced_near = true;  // the best candidate, whatever its score
    NearMatch(settings, state);
    state.forced_near = forced;
    const auto drawn_as = [&](const Bitmap& shape) {
      const GreyPair greys = FitGreys(cell, shape, in_force, kGreyChangeWeight, blank_saving);
      return DrawnCostTwice(cell, shape, greys, in_force, kGreyChangeWeight, blank_saving);
    };
    GreyOption near;
    near.choice = state.choice;
    near.cost = drawn_as(ShapeOf(state));
    Consider(best, near);
    GreyOption one_grey;
    const int space = drawn_as(Bitmap{});
    const int full = drawn_as(FullShape());
    one_grey.choice.kind = full < space ? ChoiceKind::Full : ChoiceKind::Blank;
    one_grey.choice.quality = static_cast<uint8_t>(full < space ? split.lit_count : kCellPixels - split.lit_count);
    one_grey.cost = std::min(space, full);
    Consider(best, one_grey);
  }

  if (!state.forced_near) {
    // A new character: in set 1, which takes any two greys and whose
    // characters also serve their complements in other greys; in set 0 once
    // set 1 is full.
    const bool text_room = text_shape && state.sets[kTextSet].used < state.sets[kTextSet].capacity;
    GreyOption option;
    if (!mosaic_room && text_room) {
      option.cost = text_cost + definition_twice;
      option.new_in_text_set = true;
    } else if (mosaic_room) {
      option.cost = own + definition_twice;
      option.new_in_mosaic_set = true;
    }
    Consider(best, option);
  }

  if (best.cost == std::numeric_limits<int>::max()) return false;
  if (best.new_in_text_set || best.new_in_mosaic_set) {
    return TakeNewCharacter(settings, state, best.new_in_text_set, text, quality);
  }
  state.choice = best.choice;
  return true;
}

}  // namespace

uint8_t AgreementEitherWay(const Bitmap& shape, const Bitmap& wanted) {
  const int agree = Agreement(shape, wanted);
  return static_cast<uint8_t>(std::max(agree, kCellPixels - agree));
}

int Agreement(const Bitmap& a, const Bitmap& b) {
  int differ = 0;
  for (std::size_t r = 0; r < a.size(); ++r) differ += std::popcount(static_cast<unsigned>(a[r] ^ b[r]));
  return kCellPixels - differ;
}

Bitmap FullShape() {
  Bitmap full;
  full.fill(0xFF);
  return full;
}

Bitmap ShapeOf(const DrcsState& state) {
  switch (state.choice.kind) {
    case ChoiceKind::Full:
      return FullShape();
    case ChoiceKind::DrcsG0:
      return PatternOf(state.patterns, kTextSet, state.choice.number);
    case ChoiceKind::DrcsG1:
      return PatternOf(state.patterns, kMosaicSet, state.choice.number);
    default:
      return Bitmap{};
  }
}

int BlankSaving(const Settings& settings, const DrcsState& state) {
  if (settings.OV == 0) return 0;
  if (state.column == 0) return kBlankSaving;
  // The choice and greys are still those of the cell to the left: a space
  // (or a character in one grey, written as one) on black.
  const GreyPair left = state.grey_colours;
  const ChoiceKind kind = state.choice.kind;
  const bool drcs = kind == ChoiceKind::DrcsG0 || kind == ChoiceKind::DrcsG1;
  const bool space = kind == ChoiceKind::Blank || (drcs && left.foreground == left.background);
  return space && left.background == kBlack ? kBlankSaving : 0;
}

bool TakeNewCharacter(const Settings& settings, DrcsState& state, bool in_text_set, const GreySplit& text,
                      uint8_t quality) {
  state.choice = CellChoice{};
  if (in_text_set) {
    state.cell.bits = text.lit;
    state.cell.lit = text.lit_count;
    if (!AllocateCharacterIn(state, kTextSet)) return false;
    state.choice.quality = quality;
    return true;
  }
  // A near character within the PE threshold is still taken before a new
  // one, as in every DRCS page.
  if (settings.OP != 0 && NearMatch(settings, state)) return true;
  return AllocateCharacterIn(state, kMosaicSet);
}

int64_t DefinitionWeight(const DrcsState& state) {
  // The weight counts one set's worth of characters: the second set is there
  // for the pages that need more (typed text), not to be spent on pictures
  // one set serves.
  const int used = state.sets[0].used + state.sets[1].used;
  const int free = std::min<int>(state.remaining_chars, std::max(0, kDrcsSetCharacters - used));
  const int all = used + free;
  const int64_t weight = all == 0 ? kDefinitionWeight : int64_t{kDefinitionWeight} * used / all;
  const int64_t cells_wanted = int64_t{kCellsPerFreeCharacter} * free;
  if (state.remaining_cells >= cells_wanted) return weight;
  return weight * state.remaining_cells / cells_wanted;
}

bool ChooseGreyCell(Settings& settings, const Sampling& sampling, DrcsState& state, const GreyPlace& place) {
  const GreyPair in_force = place.in_force;
  const int blank_saving = BlankSaving(settings, state);
  state.grey_cell = BuildGreyCell(sampling, settings, state.column, state.grey_carry);
  const GreySplit split = ChooseGreySplit(state.grey_cell, in_force, kGreyChangeWeight, blank_saving);
  state.cell.bits = split.lit;
  state.cell.lit = split.lit_count;
  PrepareCellChoice(settings, state);
  const bool uniform = split.lit_count == 0 || split.lit_count == kCellPixels;
  if (uniform) {
    ChooseCharacter(settings, state);  // the space or the full block
  } else if (!(settings.OD != 0 && FindExact(settings, state, DrcsCandidates(state, kMosaicSet))) &&
             !ChooseAmongSets(settings, state, split, place, blank_saving)) {
    return false;
  }

  // The shape the cell is drawn with: the character's own (a near one differs
  // from the split; an inverse one from set 1 is its complement, which the
  // greys fitted to it take care of), the full block or the space for a
  // uniform cell. A set 0 character shows the zone's background.
  const Bitmap shape = ShapeOf(state);
  state.grey_colours = state.choice.kind == ChoiceKind::DrcsG0
                           ? TextSetGreys(state.grey_cell, shape, place)
                           : FitGreys(state.grey_cell, shape, in_force, kGreyChangeWeight, blank_saving);

  // What the cell's own split could not avoid (greys the terminal lacks) is
  // left where it is: carried on, it would only dither flat areas between
  // two greys. What the character's shape adds to it is carried on.
  const int drawn = ResidualTwice(state.grey_cell, shape, state.grey_colours);
  const int own = ResidualTwice(state.grey_cell, split.lit, split.greys);
  CarryGreyError(state.grey_carry, state.column, drawn - own, settings.BW.propagation);
  return true;
}

}  // namespace miralux
