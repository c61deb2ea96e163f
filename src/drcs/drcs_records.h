// The records of the DRCS conversion: 8x10 bitmaps, the two downloadable
// character sets with the patterns of their characters, the cell being
// converted and the choice made for it, and the statistics of the report.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "videotex/cell_attributes.h"

namespace miralux {

// --- bitmaps -----------------------------------------------------------------

inline constexpr int kBitmapBytes = 10;  // one byte per pixel row, row 0 at the top
inline constexpr int kCellPixels = 80;   // 8 pixels across, 10 down

// An 8x10 bitmap: bit 7 of a row byte is the leftmost pixel; a set bit is lit
// (drawn in the CT colour), a clear bit unlit (CF colour).
using Bitmap = std::array<uint8_t, kBitmapBytes>;

// Rows 0..7 as one 64-bit word, row 0 in the top byte.
constexpr uint64_t Word64(const Bitmap& b) {
  uint64_t w = 0;
  for (int r = 0; r < 8; ++r) w = w << 8 | b[r];
  return w;
}

// Rows 8 and 9 as one 16-bit word, row 8 in the top byte.
constexpr uint16_t Word16(const Bitmap& b) { return static_cast<uint16_t>(b[8] << 8 | b[9]); }

// The bitmap of the two words of Word64 and Word16.
constexpr Bitmap BitmapOfWords(uint64_t rows0to7, uint16_t rows8and9) {
  Bitmap b{};
  for (int r = 0; r < 8; ++r) b[r] = static_cast<uint8_t>(rows0to7 >> (8 * (7 - r)));
  b[8] = static_cast<uint8_t>(rows8and9 >> 8);
  b[9] = static_cast<uint8_t>(rows8and9);
  return b;
}

// Lit pixels of a bitmap, 0..80.
constexpr int LitPixels(const Bitmap& b) { return std::popcount(Word64(b)) + std::popcount(Word16(b)); }

// The bitmap with every pixel lit that is unlit in `b`, and the other way round.
constexpr Bitmap Complement(const Bitmap& b) {
  Bitmap out{};
  for (std::size_t r = 0; r < b.size(); ++r) out[r] = static_cast<uint8_t>(~b[r]);
  return out;
}

// --- character sets ----------------------------------------------------------

inline constexpr int kDrcsSetCount = 2;       // set 0 designated as G0, set 1 as G1
inline constexpr int kDrcsSetCharacters = 94; // codes 0x21..0x7E

// One downloadable set. Character j (1..capacity) has the code
// 0x20 + first + j. Invariant: downloaded <= used <= capacity <= 94 - first.
struct DrcsSet {
  uint8_t first = 0;      // offset of the range, 0..93
  uint8_t capacity = kDrcsSetCharacters;  // characters the set may use
  std::array<uint8_t, kDrcsSetCharacters> lit_counts{};  // character j at j - 1
  uint8_t used = 0;       // characters allocated so far (1..used are taken)
  uint8_t downloaded = 0; // characters whose definition was already appended
};

// The patterns of both sets: character j of set s at s x 940 + (j - 1) x 10.
struct PatternStore {
  std::array<Bitmap, kDrcsSetCount * kDrcsSetCharacters> patterns{};
};
static_assert(sizeof(PatternStore) == 1880);

// The pattern of character j (1..94) of set s.
inline Bitmap& PatternOf(PatternStore& store, int s, int j) {
  return store.patterns[static_cast<std::size_t>(s * kDrcsSetCharacters + j - 1)];
}
inline const Bitmap& PatternOf(const PatternStore& store, int s, int j) {
  return store.patterns[static_cast<std::size_t>(s * kDrcsSetCharacters + j - 1)];
}

// The 1880 bytes as the encoder reads them (its pattern source).
inline const uint8_t* PatternBytes(const PatternStore& store) { return store.patterns[0].data(); }

// --- what a cell is drawn with -----------------------------------------------

enum class ChoiceKind : uint8_t {
  G0Char = 1,         // a standard G0 character
  MosaicChar = 2,     // a contiguous mosaic
  SeparatedChar = 3,  // a separated mosaic
  G2SpecialChar = 4,
  G2AccentChar = 5,   // an accented letter
  Blank = 6,          // every pixel unlit
  Full = 7,           // every pixel lit
  DrcsG0 = 8,         // a character of set 0
  DrcsG1 = 9,         // a character of set 1
};

// A standard glyph allowed by GT or GTP: low byte a ChoiceKind (G0Char,
// G2SpecialChar or G2AccentChar), high byte the glyph's index + 1 in that
// kind's table; 0 is no glyph.
using GEntry = uint16_t;

constexpr GEntry MakeGEntry(ChoiceKind kind, int index) {
  return static_cast<GEntry>(static_cast<int>(kind) + (index + 1) * 256);
}
constexpr ChoiceKind GEntryKind(GEntry e) { return static_cast<ChoiceKind>(e & 0xFF); }
constexpr int GEntryIndex(GEntry e) { return (e >> 8) - 1; }  // -1 for the entry 0

// The cell of the current column: its bitmap and lit pixel count.
struct Cell {
  Bitmap bits{};
  uint8_t lit = 0;  // 0..80
};

// The choice made for the current cell.
struct CellChoice {
  uint8_t number = 0x20;           // j in a DRCS set, or the glyph's index + 1 in its table
  CellAttributes attributes = 0;   // attribute bits that come with the choice
  ChoiceKind kind = ChoiceKind::G0Char;
  uint8_t quality = 0;             // pixels of 80 credited as agreeing
  bool is_new = false;             // a DRCS character allocated for this very cell
};

// The counters of the progress text and the report.
struct DrcsStats {
  uint16_t standard_count = 0;   // cells drawn with a standard character other than blank or full
  int32_t possible_pixels = 0;   // 80 per cell converted
  int32_t matched_pixels = 0;    // the qualities of the choices
};

}  // namespace miralux
