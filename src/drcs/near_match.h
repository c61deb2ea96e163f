// Near matching: when no character has exactly the cell's shape, the best
// scoring candidate among the blank and full glyphs, the allocated DRCS
// characters and the standard characters, accepted when enough pixels agree
// (NearThreshold) or always once the DRCS budget is spent (ForcedNear).
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "drcs/candidate_lists.h"
#include "drcs/drcs_state.h"
#include "drcs/similarity.h"

namespace miralux {

// The best candidate so far of one near match.
struct NearBest {
  uint8_t number = 0x20;
  CellAttributes attributes = 0;
  ChoiceKind kind = ChoiceKind::G0Char;
  uint8_t quality = 0;
  int16_t score = 0;  // 0..80
};

// What one near match compares with: the cell, its lit count, the threshold,
// and the switches that shape the scan.
struct NearScan {
  PackedBitmap cell;
  uint8_t lit = 0;
  uint16_t threshold = 0;        // NearThreshold
  bool forced = false;           // ForcedNear: every glyph is scored
  bool inverse_enabled = false;  // OI
  bool pushed = false;           // score with PushedSimilarity (OPP), else Similarity
};

// Scores the glyphs of a list that can reach the threshold (80 - |count -
// lit| agreeing pixels at most; 80 - |count - (80 - lit)| in inverse video)
// and puts the list's best into `best` when it scores strictly higher.
// `use` picks the build of the scan: the fastest the processor has (found
// once at run time: with the pushed score, eight glyphs at a time in
// AVX-512 registers, else the POPCNT instruction), the POPCNT build alone,
// or the baseline's bit count (the same scores; kept for comparing them).
enum class PopcountUse : uint8_t { kInstructionWhereThere, kPopcountOnly, kBaseline };
void NearSearch(const NearScan& scan, NearBest& best, const CandidateList& list,
                PopcountUse use = PopcountUse::kInstructionWhereThere);

// Step 5 of the choice: on true the cell's choice holds the accepted
// candidate (isNew stays false); on false the choice is untouched.
bool NearMatch(const Settings& settings, DrcsState& state);

}  // namespace miralux
