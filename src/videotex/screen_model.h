// The encoder's belief of what the Minitel shows: 25 rows of 40 cells (row 0
// is the status row, rows 1..24 the page), stored with the videotex rules of
// zone attributes and double size; and the DRCS patterns the terminal holds.
#pragma once

#include <array>
#include <cstdint>

#include "videotex/cell_attributes.h"

namespace miralux {

inline constexpr uint8_t kColumns = 40;     // columns 0..39; column c is the terminal's c + 1
inline constexpr uint8_t kRows = 25;        // rows 0..24
inline constexpr uint8_t kLastColumn = 39;
inline constexpr uint8_t kLastRow = 24;
inline constexpr uint8_t kStatusRow = 0;
inline constexpr uint8_t kFirstPageRow = 1;

// Cell characters with a meaning of their own.
inline constexpr uint8_t kNeverWritten = 0;      // never written
inline constexpr uint8_t kCoveredMarker = 0xB0;  // covered by half of a double-size character

// One cell: the character handed to the encoder (a G1 mosaic code, a G0 or
// DRCS code, or a PC character translated on the way) and its attributes.
struct ScreenCell {
  uint8_t ch = kNeverWritten;
  CellAttributes attributes = kBlankAttributes;

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

inline constexpr ScreenCell kBlankCell{kNeverWritten, kBlankAttributes};

struct ScreenModel {
  std::array<std::array<ScreenCell, kColumns>, kRows> cells;  // [row][col]
};

inline ScreenCell& CellAt(ScreenModel& model, uint8_t col, uint8_t row) {
  return model.cells[row][col];
}
inline const ScreenCell& CellAt(const ScreenModel& model, uint8_t col, uint8_t row) {
  return model.cells[row][col];
}

// Every cell := the blank cell.
void InitModel(ScreenModel& model);

// Stores (ch, a) at (col, row) and carries a's zone to the right, up to the
// next delimiter: text cells take its zone attributes; a mosaic cell takes
// its masking and passes its own background on, with no lining.
void SetCell(ScreenModel& model, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a);

// SetCell, first marking the cells covered by a double-height (the row
// above, from row 2 on) or double-width (the column to the right) character.
void StoreCell(ScreenModel& model, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a);

// --- DRCS patterns held by the terminal -------------------------------------

// The two downloadable sets: the one designated in place of G0 (G'0) and the
// one in place of G1 (G'1).
enum class GlyphSet : uint8_t { G0 = 0, G1 = 1 };

inline constexpr int kPatternBytes = 10;     // one byte per pixel row, bit 7 leftmost
inline constexpr int kGlyphsPerSet = 94;     // codes 0x21..0x7E
inline constexpr int kGlyphAreaBytes = kGlyphsPerSet * kPatternBytes;  // 940

// 94 patterns per set; the pattern of code c lies at (c - 0x21) x 10 of its
// set's area. An all-zero pattern counts as not loaded.
struct TerminalGlyphs {
  std::array<uint8_t, 2 * kGlyphAreaBytes> bytes;
};

// All 1880 bytes := 0.
void ClearTerminalGlyphs(TerminalGlyphs& glyphs);

// The 10 pattern bytes of code c (0x21..0x7E) of a set.
uint8_t* GlyphPattern(TerminalGlyphs& glyphs, GlyphSet set, uint8_t c);

}  // namespace miralux
