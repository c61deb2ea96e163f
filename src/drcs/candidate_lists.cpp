#include "drcs/candidate_lists.h"

#include <array>

namespace miralux {
namespace {

using namespace attr;

constexpr std::array<uint8_t, 1> kBlankCount{0};
constexpr std::array<uint8_t, 1> kFullCount{kCellPixels};

}  // namespace

CandidateList DrcsCandidates(const DrcsState& state, int set) {
  const DrcsSet& s = state.sets[static_cast<std::size_t>(set)];
  const bool g0 = set == 0;
  // In greys a set 1 character also draws its complement: its two greys
  // swap (the mosaic set has no inverse video).
  const CellAttributes set1 = state.grey_cells ? kDrcs | kMosaic | kInverse : kDrcs | kMosaic;
  return {&PatternOf(state.patterns, set, 1), s.lit_counts.data(), s.used,
          static_cast<CellAttributes>(g0 ? kDrcs | kInverse : set1),
          g0 ? ChoiceKind::DrcsG0 : ChoiceKind::DrcsG1, 0};
}

CandidateList ContiguousMosaicCandidates(const GlyphTables& tables) {
  return {tables.contiguous_mosaic.data(), tables.counts.contiguous.data(), kMosaicGlyphs,
          kMosaic, ChoiceKind::MosaicChar, 0};
}

CandidateList SeparatedMosaicCandidates(const GlyphTables& tables) {
  return {tables.separated_mosaic.data(), tables.counts.separated.data(), kMosaicGlyphs,
          static_cast<CellAttributes>(kMosaic | kLining), ChoiceKind::SeparatedChar, 0};
}

CandidateList G0Candidates(const GlyphTables& tables) {
  // Codes 0x21..0x7E: the space and DEL are the blank and full glyphs.
  return {G0Font.data() + 1, tables.counts.g0.data() + 1, kG0Glyphs - 2, kInverse,
          ChoiceKind::G0Char, 1};
}

CandidateList G2SpecialCandidates(const GlyphTables& tables) {
  return {G2Specials.data(), tables.counts.g2_specials.data(), kG2SpecialGlyphs, kInverse,
          ChoiceKind::G2SpecialChar, 0};
}

CandidateList G2AccentedCandidates(const GlyphTables& tables) {
  return {G2Accented.data(), tables.counts.g2_accented.data(), kG2AccentedGlyphs, kInverse,
          ChoiceKind::G2AccentChar, 0};
}

CandidateList BlankCandidate() { return {&kBlankGlyph, kBlankCount.data(), 1, 0, ChoiceKind::Blank, 0}; }

CandidateList FullCandidate() { return {&kFullGlyph, kFullCount.data(), 1, 0, ChoiceKind::Full, 0}; }

CandidateList EntryCandidate(const GlyphTables& tables, GEntry entry) {
  const int x = GEntryIndex(entry);
  CandidateList list;
  list.attributes = kInverse;
  list.kind = GEntryKind(entry);
  list.base = static_cast<uint8_t>(x < 0 ? 0 : x);
  const Bitmap* glyphs = nullptr;
  const uint8_t* counts = nullptr;
  int size = 0;
  switch (list.kind) {
    case ChoiceKind::G0Char:
      glyphs = G0Font.data(), counts = tables.counts.g0.data(), size = kG0Glyphs;
      break;
    case ChoiceKind::G2SpecialChar:
      glyphs = G2Specials.data(), counts = tables.counts.g2_specials.data(), size = kG2SpecialGlyphs;
      break;
    case ChoiceKind::G2AccentChar:
      glyphs = G2Accented.data(), counts = tables.counts.g2_accented.data(), size = kG2AccentedGlyphs;
      break;
    default:
      break;
  }
  if (x >= 0 && x < size) {
    list.glyphs = glyphs + x;
    list.counts = counts + x;
    list.n = 1;
  }
  return list;
}

bool StandardMosaicsAllowed(const Settings& settings) {
  return settings.GS != 0 && settings.TT == 0;
}

}  // namespace miralux
