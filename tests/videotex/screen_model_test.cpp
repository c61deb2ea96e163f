/*
 * Checks the encoder's picture of the screen: how zone attributes spread to the right from a
 * delimiter, which cells a double-size character covers, how the cursor wraps and scrolls, and
 * what the encoder state holds at its start. The cell tests use SetCell when the spreading matters
 * or to lay out a scene, and StoreCell for the cells covered by a large character. Several tests
 * first put deliberate wrong or marked values in place, so that a missing write or one too many
 * shows up in the comparison.
 */
#include "videotex/screen_model.h"

#include <gtest/gtest.h>

#include "videotex/encoder_state.h"

namespace miralux {
namespace {

using namespace attr;

// Attribute words used below, built from their fields.
constexpr CellAttributes kText = kTextAttributes;                         // white on black
constexpr CellAttributes kTextOnBlue = WithBackground(kText, kBlue);
constexpr CellAttributes kTextOnGreen = WithBackground(kText, kGreen);
constexpr CellAttributes kDelimiterOnBlue = kDelimiter | kTextOnBlue;
constexpr CellAttributes kDelimiterOnGreen = kDelimiter | kTextOnGreen;

class ScreenModelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each TEST_F, so every one of these tests starts from an
  // initialised model of its own.
  void SetUp() override { InitModel(model); }
  CellAttributes At(uint8_t col, uint8_t row) const { return CellAt(model, col, row).attributes; }
  ScreenModel model;
};

TEST_F(ScreenModelTest, InitialModelIsBlankEverywhere) {
  // The stray character makes sure the second InitModel really overwrites cells, since SetUp has
  // already blanked them once.
  CellAt(model, 3, 3) = ScreenCell{'x', kText};
  InitModel(model);
  for (uint8_t row = 0; row < kRows; ++row)
    for (uint8_t col = 0; col < kColumns; ++col) EXPECT_EQ(CellAt(model, col, row), kBlankCell);
  // Pins the numeric layout of the attribute word, which comparing with kBlankCell alone would not
  // catch.
  EXPECT_EQ(kBlankCell.attributes, 0x2207);
}

TEST_F(ScreenModelTest, DelimiterCarriesItsZoneUpToTheNextDelimiter) {
  for (uint8_t col = 6; col <= 9; ++col) SetCell(model, col, 3, 'A', kText);
  // This delimiter ends the blue zone: columns 6 to 9 must change, while 10 and 11 stay green.
  SetCell(model, 10, 3, ' ', kDelimiterOnGreen);
  SetCell(model, 11, 3, 'B', kTextOnGreen);

  SetCell(model, 5, 3, ' ', kDelimiterOnBlue);

  EXPECT_EQ(CellAt(model, 5, 3), (ScreenCell{' ', kDelimiterOnBlue}));
  for (uint8_t col = 6; col <= 9; ++col) {
    EXPECT_EQ(CellAt(model, col, 3), (ScreenCell{'A', kTextOnBlue})) << "column " << int(col);
  }
  EXPECT_EQ(At(10, 3), kDelimiterOnGreen);
  EXPECT_EQ(At(11, 3), kTextOnGreen);
}

TEST_F(ScreenModelTest, SameZoneAsTheRightNeighbourChangesNothingToTheRight) {
  SetCell(model, 6, 3, 'A', kTextOnBlue);
  // Column 6 already has the zone that column 5 brings, so the walk must end there. Column 7 would
  // turn blue if it went on.
  SetCell(model, 7, 3, 'B', kText);  // left inconsistent on purpose: a carry would change it
  SetCell(model, 5, 3, ' ', kDelimiterOnBlue);
  EXPECT_EQ(At(6, 3), kTextOnBlue);
  EXPECT_EQ(At(7, 3), kText);
}

TEST_F(ScreenModelTest, MosaicInTheZoneKeepsItsColoursTakesMaskingAndPassesThemOn) {
  const CellAttributes separated_on_red = kLining | WithBackground(kBlankAttributes, kRed);
  // A mosaic has a background of its own, so the blue zone stops at it, but masking still passes
  // through. The cells after it therefore become masked on red, not masked on blue.
  SetCell(model, 6, 3, 0x7F, separated_on_red);
  SetCell(model, 7, 3, 'A', kText);
  SetCell(model, 8, 3, 'B', kText);

  SetCell(model, 5, 3, ' ', kMasked | kDelimiterOnBlue);

  EXPECT_EQ(At(6, 3), kMasked | separated_on_red);
  // The text after it takes the mosaic's background; separated blocks are
  // no underline.
  const CellAttributes carried = kMasked | WithBackground(kText, kRed);
  EXPECT_EQ(At(7, 3), carried);
  EXPECT_EQ(At(8, 3), carried);
}

// The blue background is no reason to go on here: a mosaic does not take it, so with equal masking
// nothing is left to change and column 7 keeps its black background.
TEST_F(ScreenModelTest, MosaicNeighbourWithTheSameMaskingStopsTheCarry) {
  SetCell(model, 6, 3, 0x21, kBlankAttributes);
  SetCell(model, 7, 3, 'A', kText);
  SetCell(model, 5, 3, ' ', kDelimiterOnBlue);  // masking off, as the mosaic's
  EXPECT_EQ(At(6, 3), kBlankAttributes);
  EXPECT_EQ(At(7, 3), kText);
}

TEST_F(ScreenModelTest, DoubleHeightInRowOneCoversNothing) {
  // The copy lets the test put back the one cell it expects to change and then compare the whole
  // grid, so a write to any other cell, row 0 included, fails.
  const ScreenModel before = model;
  StoreCell(model, 3, 1, 'A', kDoubleHeight | kText);
  EXPECT_EQ(CellAt(model, 3, 1), (ScreenCell{'A', kDoubleHeight | kText}));
  model.cells[1][3] = before.cells[1][3];
  EXPECT_EQ(model.cells, before.cells);
}

// There is no column 40, so the right half is dropped and two cells change: the character and the
// one above it.
TEST_F(ScreenModelTest, DoubleSizeInTheLastColumnCoversOnlyTheCellAbove) {
  const CellAttributes big = kSize | kText;
  const ScreenModel before = model;
  StoreCell(model, 39, 5, 'A', big);
  EXPECT_EQ(CellAt(model, 39, 5), (ScreenCell{'A', big}));
  EXPECT_EQ(CellAt(model, 39, 4), (ScreenCell{kCoveredMarker, big}));
  model.cells[5][39] = before.cells[5][39];
  model.cells[4][39] = before.cells[4][39];
  EXPECT_EQ(model.cells, before.cells);
}

TEST_F(ScreenModelTest, DoubleSizeCoversThreeCellsAndTheUpperHalfTakesTheZoneAboveLeft) {
  SetCell(model, 9, 4, ' ', kDelimiterOnGreen);
  const CellAttributes big = kSize | kText;
  StoreCell(model, 10, 5, 'A', big);
  // The upper half takes its background from the delimiter at column 9 of row 4, while the lower
  // right cell keeps the character's own attributes. The two words differ just in the background.
  const CellAttributes upper = kSize | kTextOnGreen;
  EXPECT_EQ(CellAt(model, 10, 4), (ScreenCell{kCoveredMarker, upper}));
  EXPECT_EQ(CellAt(model, 11, 4), (ScreenCell{kCoveredMarker, upper}));
  EXPECT_EQ(CellAt(model, 11, 5), (ScreenCell{kCoveredMarker, big}));
  EXPECT_EQ(CellAt(model, 10, 5), (ScreenCell{'A', big}));
}

// A delimiter sets its own zone, so its upper half stays blue although the zone to the left in
// that row is green. The plain letter in column 0 has no left neighbour, and its upper half falls
// back to black.
TEST_F(ScreenModelTest, DoubleHeightDelimiterSpaceKeepsItsOwnZoneAbove) {
  SetCell(model, 9, 4, ' ', kDelimiterOnGreen);
  const CellAttributes tall_blue = kDoubleHeight | kDelimiterOnBlue;
  StoreCell(model, 10, 5, ' ', tall_blue);
  EXPECT_EQ(CellAt(model, 10, 4), (ScreenCell{kCoveredMarker, tall_blue}));
  // Column 0: the zone of "the cell left of column 0" is all off.
  StoreCell(model, 0, 8, 'A', kDoubleHeight | kTextOnBlue);
  EXPECT_EQ(At(0, 7), kDoubleHeight | kText);
}

TEST(TerminalGlyphs, PatternsAreFoundByCodeAndSet) {
  TerminalGlyphs glyphs;
  // Filled with a non-zero value first, so the loop below proves that the clearing reaches every
  // byte.
  glyphs.bytes.fill(0xEE);
  ClearTerminalGlyphs(glyphs);
  for (uint8_t b : glyphs.bytes) ASSERT_EQ(b, 0);
  EXPECT_EQ(GlyphPattern(glyphs, GlyphSet::G0, 0x21), glyphs.bytes.data());
  // Patterns take 10 bytes and a set has 94 codes from 0x21. 0x7E is the 94th, at 93 * 10 = 930;
  // G1 starts at 940, so its 0x22 lies at 950.
  EXPECT_EQ(GlyphPattern(glyphs, GlyphSet::G0, 0x7E), glyphs.bytes.data() + 930);
  EXPECT_EQ(GlyphPattern(glyphs, GlyphSet::G1, 0x22), glyphs.bytes.data() + 950);
}

// --- cursor and scrolling ---------------------------------------------------

struct AdvanceCase {
  // One step of the cursor: the mode, the position and attributes before it, and what must hold
  // after it. want_rows_advanced counts the rows the character asks for, even where the cursor
  // wraps or scrolls; scrolls counts how far the page has moved.
  const char* name;
  bool roll;
  uint8_t col, row;
  CellAttributes a;
  uint8_t want_col, want_row, want_rows_advanced;
  int scrolls;
};

TEST(AdvanceCursor, MovesPastOneCharacter) {
  const CellAttributes tall = kDoubleHeight | kText;
  const CellAttributes wide = kDoubleWidth | kText;
  // The cases sit on the edges where the result changes. In roll mode a tall character at the end
  // of row 22 reaches row 24 exactly and scrolls nothing; from row 24 it passes by two rows and
  // scrolls twice.
  const AdvanceCase cases[] = {
      {"inside a row", false, 10, 5, kText, 11, 5, 0, 0},
      {"double width inside a row", false, 10, 5, wide, 12, 5, 0, 0},
      {"double width to the last column", false, 37, 5, wide, 39, 5, 0, 0},
      {"double width over the end", false, 38, 5, wide, 0, 6, 1, 0},
      {"end of a row", false, 39, 5, kText, 0, 6, 1, 0},
      {"double height at the end of a row", false, 39, 5, tall, 0, 7, 2, 0},
      {"page mode, end of row 24", false, 39, 24, kText, 0, 1, 1, 0},
      {"page mode, double height, end of row 24", false, 39, 24, tall, 0, 2, 2, 0},
      {"page mode, double height, end of row 23", false, 39, 23, tall, 0, 2, 2, 0},
      {"roll mode, end of row 24", true, 39, 24, kText, 0, 24, 1, 1},
      {"roll mode, double height, end of row 24", true, 39, 24, tall, 0, 24, 2, 2},
      {"roll mode, end of row 23", true, 39, 23, kText, 0, 24, 1, 0},
      // The cursor passes row 24 by one row: the terminal scrolls once.
      {"roll mode, double height, end of row 23", true, 39, 23, tall, 0, 24, 2, 1},
      {"roll mode, double height, end of row 22", true, 39, 22, tall, 0, 24, 2, 0},
      {"status row never wraps", false, 39, 0, kText, 39, 0, 0, 0},
      {"status row, double width at 38", true, 38, 0, wide, 39, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ScreenModel model;
    TerminalGlyphs glyphs;
    InitModel(model);
    EncoderState state;
    InitEncoder(state, model, glyphs, nullptr);
    state.options.roll = c.roll;
    // Mark the rows so that a scroll shows.
    for (uint8_t row = 0; row < kRows; ++row) CellAt(model, 0, row).ch = row;
    state.cursor_col = c.col;
    state.cursor_row = c.row;
    AdvanceCursor(state, c.a);
    EXPECT_EQ(state.cursor_col, c.want_col) << c.name;
    EXPECT_EQ(state.cursor_row, c.want_row) << c.name;
    EXPECT_EQ(state.rows_advanced, c.want_rows_advanced) << c.name;
    // Row 0 must keep its mark in every case, because the status row does not take part in
    // scrolling.
    EXPECT_EQ(CellAt(model, 0, 0).ch, 0) << c.name;
    // Each scroll brings the next row's mark into row 1: after two scrolls it holds 3.
    EXPECT_EQ(CellAt(model, 0, 1).ch, 1 + c.scrolls) << c.name;
  }
}

TEST(ScrollModel, RowsMoveUpRowZeroStaysAndTheRunFollows) {
  ScreenModel model;
  TerminalGlyphs glyphs;
  InitModel(model);
  EncoderState state;
  InitEncoder(state, model, glyphs, nullptr);
  for (uint8_t row = 0; row < kRows; ++row) CellAt(model, 5, row) = ScreenCell{uint8_t('a' + row), kText};
  state.run.row = 5;
  ScrollModel(state);
  // The run's row follows its characters up, from 5 to 4, so that it still names the row they are
  // in.
  EXPECT_EQ(state.run.row, 4);
  EXPECT_EQ(CellAt(model, 5, 0).ch, 'a');
  EXPECT_EQ(CellAt(model, 5, 1).ch, 'a' + 2);
  EXPECT_EQ(CellAt(model, 5, 23).ch, 'a' + 24);
  for (uint8_t col = 0; col < kColumns; ++col) EXPECT_EQ(CellAt(model, col, 24), kBlankCell);

  // A run already in row 1 stays there, since moving up would put it in the status row.
  state.run.row = 1;
  ScrollModel(state);
  EXPECT_EQ(state.run.row, 1);
}

TEST(InitEncoder, StartsWithTheCursorUnknownAndStandardSets) {
  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
  // These two fields are given wrong values first, so the expectations below hold only if
  // InitEncoder sets them.
  state.run.count = 9;
  state.g0_standard = false;
  // 1880 bytes are two sets of 94 patterns with 10 bytes each.
  const uint8_t store[1880] = {};
  const PatternSource source{store, {3, 4}};
  InitEncoder(state, model, glyphs, &source);
  EXPECT_EQ(state.current_attributes, 0x0207);
  EXPECT_FALSE(state.cursor_known);
  EXPECT_EQ(state.cursor_col, 0);
  EXPECT_EQ(state.cursor_row, 0);
  EXPECT_EQ(state.run.count, 0);
  EXPECT_TRUE(state.g0_standard && state.g1_standard && state.header_is_g0);
  EXPECT_FALSE(state.header_sent);
  EXPECT_EQ(state.model, &model);
  EXPECT_EQ(state.glyphs, &glyphs);
  // The address itself is compared: the state refers to the caller's bytes and does not copy them,
  // so they must outlive its use.
  EXPECT_EQ(state.pattern_source.store, store);
  EXPECT_EQ(state.pattern_source.first[1], 4);
  // A second start without a source must also drop the one left from the first.
  InitEncoder(state, model, glyphs, nullptr);
  EXPECT_EQ(state.pattern_source.store, nullptr);
}

TEST(ResetAttributes, KeepsOnlyMaskingAndTheDrcsSet) {
  // The two words differ in bit 0x2000 alone, which the reset drops; the white on black part
  // stays.
  EXPECT_EQ(ResetAttributes(0x2207), 0x0207);
  // Colours, mosaic mode, inverse, size and lining are all set, so any of them surviving the reset
  // would show.
  EXPECT_EQ(ResetAttributes(kMasked | kDrcs | kInverse | kSize | kLining |
                            WithBackground(WithForeground(kMosaic, kRed), kCyan)),
            kMasked | kDrcs | kTextAttributes);
}

TEST(EncoderOptions, AreCopiedFromTheSettingsWithRollOff) {
  Settings settings;
  settings.CSI = 1;
  settings.ORX = 1;
  settings.OST = 0;
  settings.DC = 1;
  const EncoderOptions o = EncoderOptionsFromSettings(settings);
  // OR, ORC, OSG and ODM are not assigned above, so this also relies on their defaults in Settings
  // being on.
  EXPECT_TRUE(o.CSI && o.OR && o.ORX && o.ORC && o.OSG && o.DC && o.ODM);
  EXPECT_FALSE(o.OST);
  EXPECT_FALSE(o.roll);
}

}  // namespace
}  // namespace miralux
