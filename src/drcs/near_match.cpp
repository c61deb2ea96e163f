#include "drcs/near_match.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Puts the best of a list (glyph `index`, 1..n) into `best` when it scores
// strictly higher.
inline void KeepListBest(NearBest& best, const CandidateList& list, int index, int score, bool inverse) {
  if (score > best.score) {
    best.number = static_cast<uint8_t>(list.base + index);
    best.attributes = inverse ? list.attributes : ClearBits(list.attributes, kInverse);
    best.kind = list.kind;
    best.quality = static_cast<uint8_t>(score);
    best.score = static_cast<int16_t>(score);
  }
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

  KeepListBest(best, list, best_index, best_score, best_inverse);
}

void ScanListBaseline(const NearScan& scan, NearBest& best, const CandidateList& list) {
  ScanList(scan, best, list);
}

#if defined(__x86_64__) || defined(__i386__)
#define MIRALUX_POPCNT_SCAN 1
[[gnu::target("popcnt")]] void ScanListPopcnt(const NearScan& scan, NearBest& best, const CandidateList& list) {
  ScanList(scan, best, list);
}

// The processor has the POPCNT instruction.
bool HasPopcountInstruction() {
  static const bool kHasPopcnt = __builtin_cpu_supports("popcnt");
  return kHasPopcnt;
}

// GCC 12 warns of the "undefined" pass-through operand its own AVX-512
// headers give the unmasked shifts, widenings and absolute values as
// possibly uninitialised: the operand is never read (every lane is
// written). The warning is off for the vector scan alone (clang has no
// such warning).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define MIRALUX_VECTOR_SCAN "avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vpopcntdq,popcnt"

// The processor has the AVX-512 instructions of the vector scan: byte
// permutes (VBMI) and the population count of 64-bit lanes (VPOPCNTDQ).
bool HasVectorScan() {
  static const bool kHas = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vpopcntdq") &&
                           __builtin_cpu_supports("popcnt");
  return kHas;
}

// Glyphs scored at once by the vector scan: one in each 64-bit lane.
constexpr int kVectorGlyphs = 8;

// The pixels in which the cell differs from the glyphs of each lane (rows
// 0 to 7 in `rows`, rows 8 and 9 in the low 16 bits of `low_rows`).
struct LaneGlyphs {
  __m512i rows;
  __m512i low_rows;
};

[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline __m512i LaneDiffering(const LaneGlyphs& cell, const LaneGlyphs& glyph) {
  return _mm512_add_epi64(_mm512_popcnt_epi64(_mm512_xor_si512(cell.rows, glyph.rows)),
                          _mm512_popcnt_epi64(_mm512_xor_si512(cell.low_rows, glyph.low_rows)));
}

// The moves of shift_words, lane by lane.
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline LaneGlyphs LaneUp(const LaneGlyphs& g) {
  return {_mm512_or_si512(_mm512_slli_epi64(g.rows, 8), _mm512_srli_epi64(g.low_rows, 8)),
          _mm512_and_si512(_mm512_slli_epi64(g.low_rows, 8), _mm512_set1_epi64(0xFFFF))};
}
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline LaneGlyphs LaneDown(const LaneGlyphs& g) {
  return {_mm512_srli_epi64(g.rows, 8),
          _mm512_or_si512(_mm512_slli_epi64(_mm512_and_si512(g.rows, _mm512_set1_epi64(0xFF)), 8),
                          _mm512_srli_epi64(g.low_rows, 8))};
}
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline LaneGlyphs LaneLeft(const LaneGlyphs& g) {
  using namespace shift_words;
  return {_mm512_and_si512(_mm512_slli_epi64(g.rows, 1), _mm512_set1_epi64(static_cast<long long>(kNoRightmost64))),
          _mm512_and_si512(_mm512_slli_epi64(g.low_rows, 1), _mm512_set1_epi64(kNoRightmost16))};
}
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline LaneGlyphs LaneRight(const LaneGlyphs& g) {
  using namespace shift_words;
  return {_mm512_and_si512(_mm512_srli_epi64(g.rows, 1), _mm512_set1_epi64(static_cast<long long>(kNoLeftmost64))),
          _mm512_and_si512(_mm512_srli_epi64(g.low_rows, 1), _mm512_set1_epi64(kNoLeftmost16))};
}

// The glyphs `first` to `first` + `lanes` - 1 of `glyphs` (their 10 bytes
// each, one after the other) as the two words of Pack in 64-bit lanes: two
// byte permutes of the 80 bytes, which are read and no more.
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline LaneGlyphs LoadLaneGlyphs(const Bitmap* glyphs, int lanes) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(glyphs);
  static_assert(sizeof(Bitmap) == kBitmapBytes);
  const int size = lanes * kBitmapBytes;
  const __m512i first = _mm512_maskz_loadu_epi8(size >= 64 ? ~__mmask64{0} : (__mmask64{1} << size) - 1, bytes);
  const __m512i second = size > 64 ? _mm512_maskz_loadu_epi8((__mmask64{1} << (size - 64)) - 1, bytes + 64)
                                   : _mm512_setzero_si512();
  // Byte k of lane j: rows 0 to 7 are bytes 7 - k of glyph j (row 0 on
  // top), rows 8 and 9 bytes 9 then 8 in the lowest two bytes.
  alignas(64) uint8_t rows_order[64];
  alignas(64) uint8_t low_order[64];
  for (int j = 0; j < kVectorGlyphs; ++j) {
    for (int k = 0; k < 8; ++k) {
      rows_order[8 * j + k] = static_cast<uint8_t>(kBitmapBytes * j + 7 - k);
      low_order[8 * j + k] = static_cast<uint8_t>(k < 2 ? kBitmapBytes * j + 9 - k : 0);
    }
  }
  constexpr __mmask64 kLowTwoBytes = 0x0303030303030303u;
  return {_mm512_permutex2var_epi8(first, _mm512_load_si512(rows_order), second),
          _mm512_maskz_permutex2var_epi8(kLowTwoBytes, first, _mm512_load_si512(low_order), second)};
}

// PushedScore of each lane, plain and inverse: the mean, truncated, of the
// plain score and of the shift scores at least as high (the division of
// integers below 800 by 1 to 9 is exact in double precision, truncated).
[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline __m512i LaneMean(__m512i sum, __m512i count) {
  return _mm512_cvttpd_epi64(_mm512_div_pd(_mm512_cvtepi64_pd(sum), _mm512_cvtepi64_pd(count)));
}

[[gnu::target(MIRALUX_VECTOR_SCAN)]] inline void LanePushedScores(const __m512i plain,
                                                                  const __m512i (&shifted)[kShiftCount],
                                                                  __m512i& plain_score, __m512i& inverse_score) {
  const __m512i all = _mm512_set1_epi64(kCellPixels);
  const __m512i one = _mm512_set1_epi64(1);
  __m512i plain_sum = _mm512_sub_epi64(all, plain);
  __m512i plain_count = one;
  __m512i inverse_sum = plain;
  __m512i inverse_count = one;
  for (const __m512i differing : shifted) {
    const __mmask8 closer = _mm512_cmple_epi64_mask(differing, plain);     // agrees at least as much
    const __mmask8 farther = _mm512_cmpge_epi64_mask(differing, plain);    // so does its complement
    plain_sum = _mm512_mask_add_epi64(plain_sum, closer, plain_sum, _mm512_sub_epi64(all, differing));
    plain_count = _mm512_mask_add_epi64(plain_count, closer, plain_count, one);
    inverse_sum = _mm512_mask_add_epi64(inverse_sum, farther, inverse_sum, differing);
    inverse_count = _mm512_mask_add_epi64(inverse_count, farther, inverse_count, one);
  }
  plain_score = LaneMean(plain_sum, plain_count);
  inverse_score = LaneMean(inverse_sum, inverse_count);
}

// The scan of one list with the pushed score, eight glyphs at a time: the
// lit-count bound, the nine differences and both scores lane by lane, then
// the glyphs of a group that beats the best so far taken one by one in
// order, as ScanList takes them.
[[gnu::target(MIRALUX_VECTOR_SCAN)]] void ScanPushedListVector(const NearScan& scan, NearBest& best,
                                                               const CandidateList& list) {
  int best_index = 0;
  int best_score = 0;
  bool best_inverse = false;
  const bool inverse_allowed = scan.inverse_enabled && Has(list.attributes, kInverse);
  const __m512i lit = _mm512_set1_epi64(scan.lit);
  const __m512i unlit = _mm512_set1_epi64(kCellPixels - scan.lit);
  const __m512i most_apart = _mm512_set1_epi64(kCellPixels - int{scan.threshold});  // |count - lit| at most
  const LaneGlyphs cell{_mm512_set1_epi64(static_cast<long long>(scan.cell.rows0to7)),
                        _mm512_set1_epi64(scan.cell.rows8and9)};
  for (int first = 0; first < list.n; first += kVectorGlyphs) {
    const int lanes = std::min(kVectorGlyphs, list.n - first);
    const auto in_list = static_cast<__mmask8>((1u << lanes) - 1);
    const __m512i counts = _mm512_cvtepu8_epi64(_mm_maskz_loadu_epi8(in_list, list.counts + first));
    __mmask8 plain_possible = in_list;
    __mmask8 inverse_possible = inverse_allowed ? in_list : 0;
    if (!scan.forced) {
      plain_possible &= _mm512_cmple_epi64_mask(_mm512_abs_epi64(_mm512_sub_epi64(counts, lit)), most_apart);
      inverse_possible &= _mm512_cmple_epi64_mask(_mm512_abs_epi64(_mm512_sub_epi64(counts, unlit)), most_apart);
    }
    if ((plain_possible | inverse_possible) == 0) continue;

    const LaneGlyphs glyph = LoadLaneGlyphs(list.glyphs + first, lanes);
    const LaneGlyphs up = LaneUp(glyph);
    const LaneGlyphs left = LaneLeft(glyph);
    const LaneGlyphs right = LaneRight(glyph);
    const __m512i shifted[kShiftCount] = {
        LaneDiffering(cell, up),   LaneDiffering(cell, LaneLeft(up)),    LaneDiffering(cell, LaneRight(up)),
        LaneDiffering(cell, left), LaneDiffering(cell, LaneDown(left)),  LaneDiffering(cell, right),
        LaneDiffering(cell, LaneDown(right)), LaneDiffering(cell, LaneDown(glyph)),
    };
    __m512i plain_score;
    __m512i inverse_score;
    LanePushedScores(LaneDiffering(cell, glyph), shifted, plain_score, inverse_score);
    plain_score = _mm512_maskz_mov_epi64(plain_possible, plain_score);
    inverse_score = _mm512_maskz_mov_epi64(inverse_possible, inverse_score);
    if (_mm512_reduce_max_epi64(_mm512_max_epi64(plain_score, inverse_score)) <= best_score) continue;

    alignas(64) int64_t plain_scores[kVectorGlyphs];
    alignas(64) int64_t inverse_scores[kVectorGlyphs];
    _mm512_store_si512(plain_scores, plain_score);
    _mm512_store_si512(inverse_scores, inverse_score);
    for (int j = 0; j < lanes; ++j) {
      if (plain_scores[j] > best_score) {
        best_index = first + j + 1;
        best_score = static_cast<int>(plain_scores[j]);
        best_inverse = false;
      }
      if (inverse_scores[j] > best_score) {
        best_index = first + j + 1;
        best_score = static_cast<int>(inverse_scores[j]);
        best_inverse = true;
      }
    }
  }
  KeepListBest(best, list, best_index, best_score, best_inverse);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void NearSearch(const NearScan& scan, NearBest& best, const CandidateList& list, PopcountUse use) {
#if defined(MIRALUX_POPCNT_SCAN)
  // The vector scan pays for itself on lists of several glyphs.
  if (use == PopcountUse::kInstructionWhereThere && scan.pushed && list.n > 2 && HasVectorScan()) {
    ScanPushedListVector(scan, best, list);
    return;
  }
  if (use != PopcountUse::kBaseline && HasPopcountInstruction()) {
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
    // In greys a set 0 character shows the zone's background, which the
    // shape's own greys need not have: the grey choice weighs set 0 itself.
    if (!state.grey_cells) NearSearch(scan, best, DrcsCandidates(state, 0));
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
