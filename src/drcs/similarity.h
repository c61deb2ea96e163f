// How well a glyph fits the cell: the pixels in which they agree, plainly or
// against the glyph's complement (inverse video), and the "pushed" score that
// also rewards a glyph fitting when moved by one pixel. Computed on the packed
// view of the bitmaps (rows 0..7 in a 64-bit word, rows 8..9 in a 16-bit
// word) with XOR and population count.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "drcs/drcs_records.h"

namespace miralux {

// A bitmap as the two words of Word64 and Word16 (row 0 in the top byte).
struct PackedBitmap {
  uint64_t rows0to7 = 0;
  uint16_t rows8and9 = 0;

  friend bool operator==(const PackedBitmap&, const PackedBitmap&) = default;
};

inline PackedBitmap Pack(const Bitmap& b) { return {Word64(b), Word16(b)}; }

// Pixels, of 80, in which a and b differ.
inline int DifferingPixels(PackedBitmap a, PackedBitmap b) {
  return std::popcount(a.rows0to7 ^ b.rows0to7) +
         std::popcount(static_cast<uint16_t>(a.rows8and9 ^ b.rows8and9));
}

// The one-pixel moves of a glyph, in the order the pushed score tries them.
enum class Shift : uint8_t { Up, UpLeft, UpRight, Left, DownLeft, Right, DownRight, Down };
inline constexpr int kShiftCount = 8;

// The glyph moved by one pixel; pixels moved out are lost, pixels moved in
// are unlit. Up: row i takes row i + 1; left: every row byte shifted left.
PackedBitmap Shifted(PackedBitmap glyph, Shift shift);

// The one-pixel moves on the packed words (inline, so that a caller built
// for the processor's population count takes them in).
namespace shift_words {
// Every row byte keeps only the bits a one-bit move left or right leaves valid.
inline constexpr uint64_t kNoRightmost64 = 0xFEFEFEFEFEFEFEFEull;
inline constexpr uint16_t kNoRightmost16 = 0xFEFE;
inline constexpr uint64_t kNoLeftmost64 = 0x7F7F7F7F7F7F7F7Full;
inline constexpr uint16_t kNoLeftmost16 = 0x7F7F;

constexpr PackedBitmap MoveUp(PackedBitmap g) {
  // Row 8 (top byte of the small word) comes up into row 7; row 9 becomes 0.
  return {g.rows0to7 << 8 | g.rows8and9 >> 8, static_cast<uint16_t>(g.rows8and9 << 8)};
}
constexpr PackedBitmap MoveDown(PackedBitmap g) {
  // Row 7 (low byte of the large word) goes down into row 8; row 0 becomes 0.
  return {g.rows0to7 >> 8, static_cast<uint16_t>((g.rows0to7 & 0xFF) << 8 | g.rows8and9 >> 8)};
}
constexpr PackedBitmap MoveLeft(PackedBitmap g) {
  return {g.rows0to7 << 1 & kNoRightmost64, static_cast<uint16_t>(g.rows8and9 << 1 & kNoRightmost16)};
}
constexpr PackedBitmap MoveRight(PackedBitmap g) {
  return {g.rows0to7 >> 1 & kNoLeftmost64, static_cast<uint16_t>(g.rows8and9 >> 1 & kNoLeftmost16)};
}
}  // namespace shift_words

// The differing pixels of the cell and the glyph, and of the cell and each
// shift of the glyph (in Shift order).
struct ShiftedDifferences {
  uint8_t plain = 0;
  std::array<uint8_t, kShiftCount> shifted{};
};
inline ShiftedDifferences DifferencesWithShifts(PackedBitmap cell, PackedBitmap glyph) {
  using namespace shift_words;
  const PackedBitmap up = MoveUp(glyph);
  const PackedBitmap left = MoveLeft(glyph);
  const PackedBitmap right = MoveRight(glyph);
  ShiftedDifferences d;
  d.plain = static_cast<uint8_t>(DifferingPixels(cell, glyph));
  d.shifted = {
      static_cast<uint8_t>(DifferingPixels(cell, up)),
      static_cast<uint8_t>(DifferingPixels(cell, MoveLeft(up))),
      static_cast<uint8_t>(DifferingPixels(cell, MoveRight(up))),
      static_cast<uint8_t>(DifferingPixels(cell, left)),
      static_cast<uint8_t>(DifferingPixels(cell, MoveDown(left))),
      static_cast<uint8_t>(DifferingPixels(cell, right)),
      static_cast<uint8_t>(DifferingPixels(cell, MoveDown(right))),
      static_cast<uint8_t>(DifferingPixels(cell, MoveDown(glyph))),
  };
  return d;
}

// Agreeing pixels from differing ones: 80 - d, or d itself against the
// glyph's complement.
constexpr uint8_t AgreeingPixels(int differing, bool inverse) {
  return static_cast<uint8_t>(inverse ? differing : kCellPixels - differing);
}

// The pushed score of precomputed differences: the mean, truncated, of the
// plain score and of the shift scores that are at least as high.
inline uint8_t PushedScore(const ShiftedDifferences& d, bool inverse) {
  const int s0 = AgreeingPixels(d.plain, inverse);
  int count = 0;
  int sum = 0;
  for (const uint8_t differing : d.shifted) {
    const int s = AgreeingPixels(differing, inverse);
    if (s >= s0) {
      ++count;
      sum += s;
    }
  }
  return static_cast<uint8_t>(count > 0 ? (s0 + sum) / (count + 1) : s0);
}

// Pixels (0..80) in which the cell agrees with the glyph, or with its
// complement when inverse.
uint8_t Similarity(const Bitmap& cell, const Bitmap& glyph, bool inverse);

// Similarity rewarding a glyph that fits better one pixel away: with s0 the
// plain score, every shift scoring at least s0 is averaged in with it.
uint8_t PushedSimilarity(const Bitmap& cell, const Bitmap& glyph, bool inverse);

}  // namespace miralux
