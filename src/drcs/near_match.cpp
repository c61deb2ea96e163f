#include "drcs/near_match.h"

#include <cstdlib>

namespace miralux {
namespace {

using namespace attr;

// The most pixels a glyph with `count` lit pixels can share with a cell
// showing `lit` lit pixels.
constexpr int MostAgreeing(int count, int lit) { return kCellPixels - std::abs(count - lit); }

bool IsBlankOrFull(ChoiceKind kind) { return kind == ChoiceKind::Blank || kind == ChoiceKind::Full; }

// The number a blank or full choice carries elsewhere (the code written for
// it comes from its kind, never from this number).
uint8_t OwnNumber(const NearBest& best) {
  if (best.kind == ChoiceKind::Blank) return 0;
  if (best.kind == ChoiceKind::Full) return 0x5F;
  return best.number;
}

// The scan of one list. Inlined into two builds of it: one for the x86-64
// baseline, whose population count is the C library's loop, and one for
// processors with the POPCNT instruction, chosen at run time.
[[gnu::always_inline]] inline void ScanList(const NearScan& scan, NearBest& best, const CandidateList& list) {
  int best_index = 0;
  int best_score = 0;
  bool best_inverse = false;
  const bool inverse_allowed = scan.inverse_enabled && Has(list.attributes, kInverse);
  const int lit = scan.lit;
  const int unlit = kCellPixels - lit;  // lit pixels of the cell's inverse
  const int threshold = scan.threshold;

  for (int i = 1; i <= list.n; ++i) {
    const int count = list.counts[i - 1];
    const bool plain_possible = scan.forced || MostAgreeing(count, lit) >= threshold;
    const bool inverse_possible =
        inverse_allowed && (scan.forced || MostAgreeing(count, unlit) >= threshold);
    if (!plain_possible && !inverse_possible) continue;

    const PackedBitmap glyph = Pack(list.glyphs[i - 1]);
    int plain_score = 0;
    int inverse_score = 0;
    if (scan.pushed) {
      const ShiftedDifferences d = DifferencesWithShifts(scan.cell, glyph);
      if (plain_possible) plain_score = PushedScore(d, false);
      if (inverse_possible) inverse_score = PushedScore(d, true);
    } else {
      const int differing = DifferingPixels(scan.cell, glyph);
      plain_score = AgreeingPixels(differing, false);
      inverse_score = AgreeingPixels(differing, true);
    }
    if (plain_possible && plain_score > best_score) {
      best_index = i;
      best_score = plain_score;
      best_inverse = false;
    }
    if (inverse_possible && inverse_score > best_score) {
      best_index = i;
      best_score = inverse_score;
      best_inverse = true;
    }
  }

  if (best_score > best.score) {
    best.number = static_cast<uint8_t>(list.base + best_index);
    best.attributes = best_inverse ? list.attributes : ClearBits(list.attributes, kInverse);
    best.kind = list.kind;
    best.quality = static_cast<uint8_t>(best_score);
    best.score = static_cast<int16_t>(best_score);
  }
}

void ScanListBaseline(const NearScan& scan, NearBest& best, const CandidateList& list) {
  ScanList(scan, best, list);
}

#if defined(__x86_64__) || defined(__i386__)
#define MIRALUX_POPCNT_SCAN 1
[[gnu::target("popcnt")]] void ScanListPopcnt(const NearScan& scan, NearBest& best, const CandidateList& list) {
  ScanList(scan, best, list);
}
#endif

// The processor has the POPCNT instruction.
bool HasPopcountInstruction() {
#if defined(MIRALUX_POPCNT_SCAN)
  static const bool kHasPopcnt = __builtin_cpu_supports("popcnt");
  return kHasPopcnt;
#else
  return false;
#endif
}

}  // namespace

void NearSearch(const NearScan& scan, NearBest& best, const CandidateList& list, PopcountUse use) {
#if defined(MIRALUX_POPCNT_SCAN)
  if (use == PopcountUse::kInstructionWhereThere && HasPopcountInstruction()) {
    ScanListPopcnt(scan, best, list);
    return;
  }
#endif
  (void)use;
  ScanListBaseline(scan, best, list);
}

bool NearMatch(const Settings& settings, DrcsState& state) {
  NearScan scan;
  scan.cell = Pack(state.cell.bits);
  scan.lit = state.cell.lit;
  scan.threshold = state.near_threshold;
  scan.forced = state.forced_near;
  scan.inverse_enabled = settings.OI != 0;

  NearBest best;
  // The blank and full glyphs are always scored plainly; a cell that is
  // nearly empty or nearly full earns the thorough score under OPR.
  scan.pushed = false;
  NearSearch(scan, best, BlankCandidate());
  NearSearch(scan, best, FullCandidate());
  scan.pushed = settings.OPP != 0 || (settings.OPR != 0 && IsBlankOrFull(best.kind));

  if (settings.OPD != 0) {
    NearSearch(scan, best, DrcsCandidates(state, 0));
    NearSearch(scan, best, DrcsCandidates(state, 1));
  }
  if (settings.ODM != 0 && settings.OPM != 0) {
    if (settings.OSP != 0 && StandardMosaicsAllowed(settings)) {
      NearSearch(scan, best, ContiguousMosaicCandidates(state.glyphs));
      if (settings.GSD != 0) NearSearch(scan, best, SeparatedMosaicCandidates(state.glyphs));
    }
    if (settings.GCP != 0 && settings.GC != 0) {
      ForEachG0G2List(state.glyphs, state.near_entries, [&](const CandidateList& list) {
        NearSearch(scan, best, list);
        return false;  // every list is scanned
      });
    }
  }

  if (best.score < state.near_threshold && !state.forced_near) return false;
  CellChoice& choice = state.choice;
  choice.number = OwnNumber(best);
  choice.attributes = best.attributes;
  choice.kind = best.kind;
  choice.quality = best.quality;
  return true;
}

}  // namespace miralux
