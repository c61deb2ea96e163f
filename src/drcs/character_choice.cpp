#include "drcs/character_choice.h"

#include <algorithm>

#include "drcs/near_match.h"
#include "drcs/similarity.h"

namespace miralux {
namespace {

using namespace attr;

constexpr uint8_t kFullNumber = 0x5F;

void Choose(CellChoice& choice, uint8_t number, ChoiceKind kind, CellAttributes attributes) {
  choice.number = number;
  choice.kind = kind;
  choice.attributes = attributes;
  choice.quality = kCellPixels;
}

// The exact search over the standard characters: the mosaics (contiguous,
// then separated), then the G0/G2 characters.
bool FindStandardExact(const Settings& settings, DrcsState& state) {
  if (StandardMosaicsAllowed(settings)) {
    if (FindExact(settings, state, ContiguousMosaicCandidates(state.glyphs))) return true;
    if (settings.GSD != 0 && FindExact(settings, state, SeparatedMosaicCandidates(state.glyphs))) {
      return true;
    }
  }
  if (settings.GC == 0) return false;
  return ForEachG0G2List(state.glyphs, state.exact_entries, [&](const CandidateList& list) {
    return FindExact(settings, state, list);
  });
}

}  // namespace

void PrepareCellChoice(Settings& settings, DrcsState& state) {
  state.choice = CellChoice{};
  state.stats.possible_pixels += kCellPixels;
  if (settings.OPX != 0 && state.remaining_chars == 0) {
    state.forced_near = true;
    settings.OP = 1;  // for the rest of the run
  }
  if (settings.OPV != 0) {
    // The threshold rises towards 80 (identical shapes only) while characters
    // are plentiful for the cells left. No cell is prepared once none is left;
    // should one be, it counts as the last.
    const unsigned cells = std::max<unsigned>(state.remaining_cells, 1);
    const unsigned raised =
        settings.PE + (kCellPixels - settings.PE) * unsigned{state.remaining_chars} / cells;
    state.near_threshold = static_cast<uint16_t>(std::min<unsigned>(raised, kCellPixels));
  } else {
    state.near_threshold = settings.PE;
  }
  if (state.remaining_cells > 0) --state.remaining_cells;
}

bool ChooseCharacter(const Settings& settings, DrcsState& state) {
  CellChoice& choice = state.choice;
  if (state.cell.lit == 0) {
    Choose(choice, 0, ChoiceKind::Blank, 0);
    return true;
  }
  if (state.cell.lit == kCellPixels) {
    Choose(choice, kFullNumber, ChoiceKind::Full, 0);
    return true;
  }
  if (settings.OD != 0 && (FindExact(settings, state, DrcsCandidates(state, 0)) ||
                           FindExact(settings, state, DrcsCandidates(state, 1)))) {
    return true;
  }
  if (settings.ODM != 0 && FindStandardExact(settings, state)) return true;
  if (settings.OP != 0 && NearMatch(settings, state)) return true;
  return AllocateCharacter(state);
}

bool FindExact(const Settings& settings, DrcsState& state, const CandidateList& list) {
  const bool inverse_allowed = settings.OI != 0 && Has(list.attributes, kInverse);
  const PackedBitmap cell = Pack(state.cell.bits);
  const PackedBitmap complement{~cell.rows0to7, static_cast<uint16_t>(~cell.rows8and9)};
  const int lit = state.cell.lit;
  for (int i = 1; i <= list.n; ++i) {
    const int count = list.counts[i - 1];
    const auto number = static_cast<uint8_t>(list.base + i);
    if (lit == count && Pack(list.glyphs[i - 1]) == cell) {
      Choose(state.choice, number, list.kind, ClearBits(list.attributes, kInverse));
      return true;
    }
    if (inverse_allowed && lit == kCellPixels - count && Pack(list.glyphs[i - 1]) == complement) {
      Choose(state.choice, number, list.kind, list.attributes);  // drawn in inverse video
      return true;
    }
  }
  return false;
}

bool AllocateCharacterIn(DrcsState& state, int set) {
  DrcsSet& s = state.sets[static_cast<std::size_t>(set)];
  if (s.used >= s.capacity) return false;
  ++s.used;
  const uint8_t j = s.used;
  if (state.remaining_chars > 0) --state.remaining_chars;
  const bool g0 = set == 0;
  Choose(state.choice, j, g0 ? ChoiceKind::DrcsG0 : ChoiceKind::DrcsG1,
         static_cast<CellAttributes>(g0 ? kDrcs : kDrcs | kMosaic));
  state.choice.is_new = true;
  s.lit_counts[j - 1] = state.cell.lit;
  PatternOf(state.patterns, set, j) = state.cell.bits;
  return true;
}

bool AllocateCharacter(DrcsState& state) {
  for (int s = 0; s < kDrcsSetCount; ++s) {
    if (AllocateCharacterIn(state, s)) return true;
  }
  return false;
}

}  // namespace miralux
