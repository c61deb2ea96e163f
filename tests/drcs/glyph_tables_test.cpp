// The standard glyphs: a few shapes drawn as the terminal shows them, the
// mosaic glyphs built from their block bits, the lit counts, and the glyph
// that each PC character of a GT or GTP text stands for.
#include "drcs/glyph_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

// A glyph drawn as 10 rows of 8 pixels, '#' lit.
Bitmap Drawn(const char* const (&rows)[10]) {
  Bitmap b{};
  for (int r = 0; r < 10; ++r) {
    for (int x = 0; x < 8; ++x) {
      if (rows[r][x] == '#') b[r] = static_cast<uint8_t>(b[r] | (0x80 >> x));
    }
  }
  return b;
}

TEST(GlyphTables, ShapesOfTheTerminalsCharacters) {
  const Bitmap letter_a = Drawn({"........",
                                 "..###...",
                                 ".#...#..",
                                 ".#...#..",
                                 ".#...#..",
                                 ".#####..",
                                 ".#...#..",
                                 ".#...#..",
                                 "........",
                                 "........"});
  EXPECT_EQ(G0Font[0x41 - 0x20], letter_a);
  const Bitmap e_acute = Drawn({"........",
                                "....#...",
                                "...#....",
                                "..###...",
                                ".#...#..",
                                ".#####..",
                                ".#......",
                                "..###...",
                                "........",
                                "........"});
  EXPECT_EQ(G2Accented[6], e_acute);
  const Bitmap pound = Drawn({"........",
                              "....#...",
                              "...#.#..",
                              "...#....",
                              "..###...",
                              "...#....",
                              "..#..#..",
                              "..####..",
                              "........",
                              "........"});
  EXPECT_EQ(G2Specials[1], pound);
  EXPECT_EQ(G0Font[0], kBlankGlyph);
  EXPECT_EQ(G0Font[0x7F - 0x20], kFullGlyph);
}

TEST(GlyphTables, MosaicGlyphsFromTheirBlocks) {
  GlyphTables tables;
  BuildMosaicGlyphs(tables);
  EXPECT_EQ(tables.contiguous_mosaic[63], kFullGlyph);
  EXPECT_EQ(tables.separated_mosaic[63], (Bitmap{0x77, 0x77, 0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x00}));
  EXPECT_EQ(tables.contiguous_mosaic[1], (Bitmap{0xF0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tables.separated_mosaic[1], (Bitmap{0x70, 0x70, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Middle right and bottom left (bits 3 and 4), separated: each block keeps
  // three pixels of its half and loses its last row.
  const Bitmap separated_24 = Drawn({"........",
                                     "........",
                                     "........",
                                     ".....###",
                                     ".....###",
                                     ".....###",
                                     "........",
                                     ".###....",
                                     ".###....",
                                     "........"});
  EXPECT_EQ(tables.separated_mosaic[24], separated_24);
  for (int p = 0; p < 32; ++p) {
    EXPECT_EQ(tables.contiguous_mosaic[64 + p], tables.contiguous_mosaic[p]) << p;
    EXPECT_EQ(tables.separated_mosaic[64 + p], tables.separated_mosaic[p]) << p;
  }
}

TEST(GlyphTables, CountsOfLitPixels) {
  GlyphTables tables;
  BuildMosaicGlyphs(tables);
  CountGlyphPixels(tables);
  EXPECT_EQ(tables.counts.g0[0], 0);
  EXPECT_EQ(tables.counts.g0[0x41 - 0x20], 18);   // the letter A above
  EXPECT_EQ(tables.counts.g0[0x7F - 0x20], 80);
  EXPECT_EQ(tables.counts.contiguous[63], 80);
  EXPECT_EQ(tables.counts.separated[63], 42);     // 6 blocks of 3 x 3 or 3 x 2 
  EXPECT_EQ(tables.counts.contiguous[1], 12);
  EXPECT_EQ(tables.counts.g2_specials[0], 8);     // the bottom line
  EXPECT_EQ(tables.counts.g2_accented[6], 16);    // é above
}

TEST(GlyphTables, TheGlyphOfEachPcCharacter) {
  struct Case {
    uint8_t c;
    GEntry entry;
  };
  for (const Case& k : {Case{0x41, 0x2201},   // A: G0 index 0x21
                        Case{0x82, 0x0705},   // é: acute e, accented index 6
                        Case{0x9C, 0x0204},   // £: G2 0x23, special index 1
                        Case{0x87, 0x1505},   // ç: accented index 20
                        Case{0x85, 0x0105},   // à: accented index 0
                        Case{0x20, 0x0101},   // space: G0 index 0
                        Case{0x7F, 0x6001},   // DEL: G0 index 0x5F
                        Case{0xB0, 0},
                        Case{0x00, 0},
                        Case{0x07, 0},        // control characters have no glyph
                        Case{0x1F, 0}}) {
    EXPECT_EQ(ToGEntry(k.c), k.entry) << std::hex << int{k.c};
  }
}

TEST(GlyphTables, TheG2CharactersComeBackToTheirGlyphs) {
  // The PC characters from 0x80 up reach the terminal as G2 symbols; the
  // others are G0 characters (_ $ #) or control characters (§ and arrows).
  for (int k = 0; k < kG2SpecialGlyphs; ++k) {
    const uint8_t c = G2SpecialChars[k];
    if (c >= 0x80) {
      EXPECT_EQ(ToGEntry(c), MakeGEntry(ChoiceKind::G2SpecialChar, k)) << k;
    } else if (c >= 0x20) {
      EXPECT_EQ(ToGEntry(c), MakeGEntry(ChoiceKind::G0Char, c - 0x20)) << k;
    } else {
      EXPECT_EQ(ToGEntry(c), 0) << k;
    }
  }
  // The letters the terminal has no accent for are written as plain letters.
  for (int k = 0; k < kG2AccentedGlyphs; ++k) {
    const uint8_t c = G2AccentedChars[k];
    const GEntry expected = c < 0x80 ? MakeGEntry(ChoiceKind::G0Char, c - 0x20)
                                     : MakeGEntry(ChoiceKind::G2AccentChar, k);
    EXPECT_EQ(ToGEntry(c), expected) << k;
    if (c < 0x80) {
      EXPECT_EQ(G2Accented[k], G0Font[c - 0x20]) << k;
    }
  }
}

}  // namespace
}  // namespace miralux
