// The lists of glyphs a cell is compared with, each with the attributes and
// the kind a choice from it carries: the allocated characters of both DRCS
// sets, the contiguous and separated mosaics, the G0 characters, the G2
// symbols and accented letters, single GT/GTP entries, and the blank and
// full glyphs. Shared by the exact search and the near matching.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/settings.h"
#include "drcs/drcs_state.h"
#include "videotex/cell_attributes.h"

namespace miralux {

// n glyphs with their n lit counts. Glyph i (1..n) is chosen as number
// base + i, with the list's attributes (whose inverse bit, here, means that
// inverse matches are allowed) and kind.
struct CandidateList {
  const Bitmap* glyphs = nullptr;
  const uint8_t* counts = nullptr;
  int n = 0;
  CellAttributes attributes = 0;
  ChoiceKind kind = ChoiceKind::G0Char;
  uint8_t base = 0;
};

//                                       attributes        kind
// DRCS set 0 (used characters)          DRCS + inverse    DrcsG0
// DRCS set 1 (used characters)          DRCS + mosaic     DrcsG1
//   (in greys, DG: + inverse, drawn with its two greys swapped)
// contiguous mosaics (96)               mosaic            MosaicChar
// separated mosaics (96)                mosaic + lining   SeparatedChar
// G0 characters 0x21..0x7E (94, base 1) inverse           G0Char
// G2 symbols (18)                       inverse           G2SpecialChar
// G2 accented letters (21)              inverse           G2AccentChar
// blank glyph, full glyph (1 each)      none              Blank, Full
CandidateList DrcsCandidates(const DrcsState& state, int set);
CandidateList ContiguousMosaicCandidates(const GlyphTables& tables);
CandidateList SeparatedMosaicCandidates(const GlyphTables& tables);
CandidateList G0Candidates(const GlyphTables& tables);
CandidateList G2SpecialCandidates(const GlyphTables& tables);
CandidateList G2AccentedCandidates(const GlyphTables& tables);
CandidateList BlankCandidate();
CandidateList FullCandidate();

// The one glyph of a GT or GTP entry (index x of its kind's table, base x,
// inverse allowed); an empty list for the entry 0 or an index outside the table.
CandidateList EntryCandidate(const GlyphTables& tables, GEntry entry);

// The standard mosaics may draw a cell: GS is on and the text is of normal
// size (the terminal draws mosaics at normal size only).
bool StandardMosaicsAllowed(const Settings& settings);

// Offers the G0/G2 candidates in order until `try_list` returns true: each
// nonzero entry of `entries` as a one-glyph list, or, when there are none,
// the G0 characters, the G2 symbols and the G2 accented letters. Returns
// whether some list was accepted.
template <typename TryList>
bool ForEachG0G2List(const GlyphTables& tables, const std::vector<GEntry>& entries, TryList try_list) {
  if (entries.empty()) {
    return try_list(G0Candidates(tables)) || try_list(G2SpecialCandidates(tables)) ||
           try_list(G2AccentedCandidates(tables));
  }
  for (const GEntry entry : entries) {
    if (entry != 0 && try_list(EntryCandidate(tables, entry))) return true;
  }
  return false;
}

}  // namespace miralux
