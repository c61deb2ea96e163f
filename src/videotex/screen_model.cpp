#include "videotex/screen_model.h"

#include <cassert>

#include "videotex/videotex_codes.h"

namespace miralux {

using namespace attr;

void InitModel(ScreenModel& model) {
  for (auto& row : model.cells) row.fill(kBlankCell);
}

void SetCell(ScreenModel& model, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a) {
  assert(col <= kLastColumn && row <= kLastRow);
  CellAt(model, col, row) = ScreenCell{ch, a};
  if (col == kLastColumn) return;

  // The zone to the right: a mosaic's separated blocks are no underline.
  CellAttributes v = IsMosaic(a) ? ClearBits(a, kLining) : a;

  // Nothing changes to the right when the neighbour already has this zone.
  const CellAttributes n = CellAt(model, col + 1, row).attributes;
  if (IsMosaic(n) && Same(n, v, kMasked)) return;
  if (IsText(n) && Same(n, v, kZoneBits)) return;

  // Carry the zone up to the next delimiter.
  for (uint8_t i = col + 1; i <= kLastColumn; ++i) {
    CellAttributes& f = CellAt(model, i, row).attributes;
    if (Has(f, kDelimiter)) return;
    if (IsMosaic(f)) {
      // A mosaic shows its own background and separation and hands its
      // background on, without underline: its lining is its separated blocks.
      v = ClearBits(TakeBits(v, f, kBackground), kLining);
      f = TakeBits(f, v, kMasked);
    } else {
      f = TakeBits(f, v, kZoneBits);
    }
  }
}

void StoreCell(ScreenModel& model, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a) {
  const bool wide = Has(a, kDoubleWidth) && col < kLastColumn;
  // Rows 0 and 1 never get covered cells: there is no double height there.
  if (Has(a, kDoubleHeight) && row > kFirstPageRow) {
    CellAttributes upper = a;
    if (!(ch == videotex_code::kSpace && Has(a, kDelimiter))) {
      CellAttributes left_zone = col == 0 ? kBlankAttributes : CellAt(model, col - 1, row - 1).attributes;
      if (IsMosaic(left_zone)) left_zone = ClearBits(left_zone, kLining);  // separated blocks are no underline
      upper = TakeBits(a, left_zone, kZoneBits);
    }
    if (wide) SetCell(model, col + 1, row - 1, kCoveredMarker, upper);
    SetCell(model, col, row - 1, kCoveredMarker, upper);
  }
  if (wide) SetCell(model, col + 1, row, kCoveredMarker, a);
  SetCell(model, col, row, ch, a);
}

void ClearTerminalGlyphs(TerminalGlyphs& glyphs) { glyphs.bytes.fill(0); }

uint8_t* GlyphPattern(TerminalGlyphs& glyphs, GlyphSet set, uint8_t c) {
  assert(c >= videotex_code::kFirstDrcsCode && c <= videotex_code::kLastDrcsCode);
  return glyphs.bytes.data() + static_cast<int>(set) * kGlyphAreaBytes +
         (c - videotex_code::kFirstDrcsCode) * kPatternBytes;
}

}  // namespace miralux
