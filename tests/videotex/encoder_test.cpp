#include "videotex/encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "videotex/drcs_patterns.h"

namespace miralux {
namespace {

using namespace attr;

constexpr CellAttributes kText = kTextAttributes;          // 0x0207
constexpr CellAttributes kMosaicWhite = kBlankAttributes;  // 0x2207
constexpr CellAttributes kDrcsText = kDrcs | kText;        // 0x4207
constexpr CellAttributes kDrcsMosaic = kDrcs | kMosaicWhite;  // 0x6207

// An encoder with the default switches: OR, ORC, OSG, OST and ODM on; ORX,
// CSI and DC off; page mode. The cursor is known at row 1, column 0, as after
// the clearing FF of a conversion.
class EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModel(model);
    ClearTerminalGlyphs(glyphs);
    InitEncoder(state, model, glyphs, nullptr);
    state.options.OR = true;
    state.options.ORC = true;
    state.options.OSG = true;
    state.options.OST = true;
    state.options.ODM = true;
    Place(0, 1, kText);
  }
  void Place(uint8_t col, uint8_t row, CellAttributes current) {
    state.cursor_known = true;
    state.cursor_col = col;
    state.cursor_row = row;
    state.current_attributes = current;
  }
  std::string Put(int col, int row, int ch, CellAttributes a) {
    return PutCell(state, static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                   static_cast<uint8_t>(ch), a);
  }
  // Writes count cells from (col, row) in reading order and returns all their codes.
  std::string PutRow(int col, int row, int count, int ch, CellAttributes a) {
    std::string codes;
    for (int i = 0; i < count; ++i) codes += Put((col + i) % 40, row + (col + i) / 40, ch, a);
    return codes;
  }
  ScreenCell At(int col, int row) const {
    return CellAt(model, static_cast<uint8_t>(col), static_cast<uint8_t>(row));
  }

  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
};

TEST_F(EncoderTest, FortyMosaicsAcrossARowAreOnePositioningOneCharacterAndRep) {
  std::string codes = PutRow(0, 5, 40, 0x21, kMosaicWhite);
  EXPECT_EQ(codes, "\x1F\x45\x41\x0E");  // US row 5 column 0, SO; the run is held
  EXPECT_EQ(state.run.count, 40);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1F\x45\x41\x0E\x21\x12\x67");  // the first literally, then REP 39
  EXPECT_EQ(state.cursor_col, 0);
  EXPECT_EQ(state.cursor_row, 6);
  for (int col = 0; col < 40; ++col) EXPECT_EQ(At(col, 5), (ScreenCell{0x21, kMosaicWhite}));
}

TEST_F(EncoderTest, RepeatsCostTheirBytes) {
  struct Case {
    int count;
    std::string codes;
  };
  const Case cases[] = {
      {1, "BA"},
      {2, "BAA"},
      {3, "BAAA"},          // REP 2 would cost as much as two letters
      {4, "BA\x12\x43"},    // the first literally, REP 3
      {10, "BA\x12\x49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    std::string codes = Put(0, 1, 'B', kText);
    codes += PutRow(1, 1, c.count, 'A', kText);
    codes += FlushPending(state);
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(EncoderTest, ARunOfTheCharacterLastSentIsRepAlone) {
  // A blue space delimiter is sent at once; the spaces that continue its zone
  // are the character last sent.
  const CellAttributes blue_zone = WithBackground(kText, kBlue);
  Place(5, 3, kText);
  std::string codes = Put(5, 3, ' ', kDelimiter | blue_zone);
  EXPECT_EQ(codes, "\x1B\x54\x20");
  EXPECT_TRUE(state.last_sent_just_now);
  codes += PutRow(6, 3, 4, ' ', blue_zone);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x54\x20\x12\x44");
  for (int col = 6; col <= 9; ++col) EXPECT_EQ(At(col, 3), (ScreenCell{' ', blue_zone}));
}

TEST_F(EncoderTest, StrictRepeatsNeedTheCharacterSentJustBefore) {
  const CellAttributes blue_zone = WithBackground(kText, kBlue);
  struct Case {
    const char* name;
    bool orx;
    bool flush_by_positioning;
    std::string run_codes;  // what the four spaces after the delimiter become
  };
  const Case cases[] = {
      {"ORX off, flushed at the end", false, false, "\x12\x44"},
      {"ORX on, flushed at the end", true, false, "\x12\x44"},
      {"ORX off, flushed by a positioning", false, true, "\x12\x44"},
      // A positioning switches LastSentJustNow off before the run goes out.
      {"ORX on, flushed by a positioning", true, true, "\x20\x12\x43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    state.options.ORX = c.orx;
    Place(5, 3, kText);
    const std::string delimiter = Put(5, 3, ' ', kDelimiter | blue_zone);
    std::string codes = PutRow(6, 3, 4, ' ', blue_zone);
    EXPECT_EQ(codes, "");
    if (c.flush_by_positioning) {
      codes = Put(20, 7, 'X', kText);
      EXPECT_EQ(codes, c.run_codes + "\x1F\x47\x55");  // US; the X is held as a run
    } else {
      codes = FlushPending(state);
      EXPECT_EQ(codes, c.run_codes);
    }
  }
}

TEST_F(EncoderTest, SixtyFiveLettersSplitAtTheRunLimitOf64) {
  // 'A' was not sent before: one literal and 63 repeats, then a new run.
  std::string codes;
  for (int i = 0; i < 65; ++i) {
    const std::string cell = Put(i % 40, 1 + i / 40, 'A', kText);
    if (i == 63) {
      EXPECT_EQ(cell, "A\x12\x7F");
    } else {
      EXPECT_EQ(cell, "") << "cell " << i;
    }
    codes += cell;
  }
  EXPECT_EQ(state.run.count, 1);
  EXPECT_EQ(state.run.col, 24);
  EXPECT_EQ(state.run.row, 2);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "A\x12\x7F" "A");  // the last one counts on the 'A' just repeated
}

TEST_F(EncoderTest, SixtyFiveLettersAfterTheSameLetterSplitAt63) {
  std::string codes = Put(0, 1, 'A', kText);
  // The next run starts with a positioning, which sends the first 'A'.
  for (int i = 0; i < 65; ++i) {
    const int at = 5 + i;
    const std::string cell = Put(at % 40, 10 + at / 40, 'A', kText);
    if (i == 0) {
      EXPECT_EQ(cell, "A\x1F\x4A\x46");
    } else if (i == 62) {
      EXPECT_EQ(cell, "\x12\x7F");  // REP 63 alone, nothing literal
    } else {
      EXPECT_EQ(cell, "") << "cell " << i;
    }
    codes += cell;
  }
  codes += FlushPending(state);
  EXPECT_EQ(codes, "A\x1F\x4A\x46\x12\x7F" "AA");
}

TEST_F(EncoderTest, CanReplacesSpacesThatEndTheRowBeforeAPositioning) {
  Place(30, 5, kMosaicWhite);
  EXPECT_EQ(PutRow(30, 5, 10, 0x20, kMosaicWhite), "");
  // CAN costs 1 + US 3 + SO and red 3, against a literal space, REP 9 and the
  // same positioning.
  std::string codes = Put(20, 6, 0x35, WithForeground(kMosaicWhite, kRed));
  EXPECT_EQ(codes, "\x18\x1F\x46\x55\x0E\x1B\x41");
  EXPECT_TRUE(state.cleared_to_end);
  codes = FlushPending(state);
  EXPECT_EQ(codes, "\x35");
  for (int col = 30; col < 40; ++col) EXPECT_EQ(At(col, 5), (ScreenCell{0x20, kMosaicWhite}));
}

TEST_F(EncoderTest, WithoutOrcTheSpacesAreSentAsRep) {
  state.options.ORC = false;
  Place(30, 5, kMosaicWhite);
  PutRow(30, 5, 10, 0x20, kMosaicWhite);
  const std::string codes = Put(20, 6, 0x35, WithForeground(kMosaicWhite, kRed));
  EXPECT_EQ(codes, "\x20\x12\x49\x1F\x46\x55\x0E\x1B\x41");
  EXPECT_FALSE(state.cleared_to_end);
}

TEST_F(EncoderTest, CanAndALineFeedWhenTheNextCellFollowsAtTheRowStart) {
  // Forty spaces fill row 5; the next cell at (0, 6) is where the cursor is.
  // CAN and LF (2) against a space and REP 39 (3): CAN wins.
  Place(0, 5, kMosaicWhite);
  PutRow(0, 5, 40, 0x20, kMosaicWhite);
  std::string codes = Put(0, 6, 0x21, kMosaicWhite);
  EXPECT_EQ(codes, "\x18\x0A");
  EXPECT_TRUE(state.cleared_to_end);
  EXPECT_EQ(state.cursor_col, 1);
  EXPECT_EQ(state.cursor_row, 6);
  EXPECT_EQ(FlushPending(state), "\x21");
}

TEST_F(EncoderTest, AtTheEndOfThePictureSpacesToTheRowEndBecomeCanEvenWithoutOrc) {
  state.options.ORC = false;
  Place(30, 5, kMosaicWhite);
  PutRow(30, 5, 10, 0x20, kMosaicWhite);
  EXPECT_EQ(FlushPending(state), "\x18");
  EXPECT_TRUE(state.cleared_to_end);
  EXPECT_EQ(state.cursor_col, 30);
  EXPECT_EQ(state.cursor_row, 5);
  EXPECT_EQ(state.current_attributes, kMosaicWhite);

  SetUp();
  Place(39, 5, kMosaicWhite);
  PutRow(39, 5, 1, 0x20, kMosaicWhite);
  EXPECT_EQ(FlushPending(state), "\x20");
  EXPECT_FALSE(state.cleared_to_end);
  EXPECT_EQ(state.last_sent_char, 0x20);
  EXPECT_EQ(state.cursor_col, 0);
  EXPECT_EQ(state.cursor_row, 6);
}

TEST_F(EncoderTest, SpacesThatDoNotReachTheRowEndAreSentAsARun) {
  Place(20, 5, kMosaicWhite);
  PutRow(20, 5, 10, 0x20, kMosaicWhite);
  EXPECT_EQ(FlushPending(state), "\x20\x12\x49");
  EXPECT_FALSE(state.cleared_to_end);
}

TEST_F(EncoderTest, DrcsTextDesignatesTheDrcsSetAndFinishRestoresTheStandardOne) {
  std::string codes = Put(0, 1, 'A', kText);
  codes += Put(1, 1, 0x21, kDrcsText);
  codes += FinishCodes(state);
  EXPECT_EQ(codes, "A" "\x1B\x28\x20\x42" "\x21" "\x1B\x28\x40");
  EXPECT_TRUE(state.g0_standard);
  EXPECT_EQ(FinishCodes(state), "");
}

TEST_F(EncoderTest, DrcsMosaicDesignatesG1) {
  std::string codes = Put(0, 1, 0x22, kDrcsMosaic);
  codes += FinishCodes(state);
  EXPECT_EQ(codes, "\x0E" "\x1B\x29\x20\x43" "\x22" "\x1B\x29\x63");
}

TEST_F(EncoderTest, CharactersZeroAndCoveredProduceNothingAndChangeNothing) {
  Put(3, 1, 'A', kText);
  const ScreenModel model_before = model;
  const uint8_t col = state.cursor_col;
  const uint16_t count = state.run.count;
  EXPECT_EQ(Put(10, 10, 0, kMosaicWhite), "");
  EXPECT_EQ(Put(4, 1, kCoveredMarker, kText), "");
  EXPECT_EQ(model.cells, model_before.cells);
  EXPECT_EQ(state.cursor_col, col);
  EXPECT_EQ(state.run.count, count);
}

TEST_F(EncoderTest, AccentedLettersAreSentWithSs2AfterTheStandardSet) {
  std::string codes = Put(0, 1, 0x82, kText);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x19\x42\x65");
  EXPECT_EQ(At(0, 1), (ScreenCell{0x82, kText}));

  SetUp();
  codes = Put(0, 1, 0x21, kDrcsText);
  codes += Put(1, 1, 0x82, kText);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x28\x20\x42\x21" "\x1B\x28\x40\x19\x42\x65");
  // A G2 symbol needs no designation.
  SetUp();
  codes = Put(0, 1, 0x21, kDrcsText);
  codes += Put(1, 1, 0x9C, kText);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x28\x20\x42\x21" "\x19\x23");
}

TEST_F(EncoderTest, MosaicCodesAreMappedToTheTerminalsCodes) {
  struct Case {
    uint8_t asked;
    uint8_t sent;
  };
  // Patterns from 0x20 arrive as 0x20 + pattern; from bit 5 on the terminal's
  // codes are 0x60..0x7E; the full block goes out as 0x5F.
  const Case cases[] = {{0x21, 0x21}, {0x3F, 0x3F}, {0x40, 0x60}, {0x5E, 0x7E}, {0x7F, 0x5F},
                        {0x5F, 0x5F}, {0x65, 0x65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.asked));
    SetUp();
    Place(0, 3, kMosaicWhite);
    std::string codes = Put(0, 3, c.asked, kMosaicWhite);
    codes += FlushPending(state);
    EXPECT_EQ(codes, std::string(1, static_cast<char>(c.sent)));
    EXPECT_EQ(At(0, 3).ch, c.sent);
  }
}

TEST_F(EncoderTest, EqualColoursWriteTheMosaicSpace) {
  Place(0, 3, kMosaicWhite);
  const CellAttributes green_on_green = WithBackground(WithForeground(kMosaicWhite, kGreen), kGreen);
  std::string codes = Put(0, 3, 0x7F, green_on_green);
  codes += Put(1, 3, 0x35, green_on_green);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x52\x20\x20");  // green background, two spaces
  EXPECT_EQ(At(1, 3), (ScreenCell{0x20, WithBackground(kMosaicWhite, kGreen)}));
}

TEST_F(EncoderTest, SpacesAndFullBlocksTakeTheSetThatCostsNothing) {
  // After a DRCS text character a space continues the DRCS run's set; a
  // full mosaic block with G'1 designated is sent as DEL from that set.
  std::string codes = Put(0, 1, 0x21, kDrcsText);
  codes += Put(1, 1, ' ', kText);
  EXPECT_EQ(At(1, 1).attributes, kDrcsText);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x28\x20\x42\x21\x20");

  SetUp();
  state.g1_standard = false;
  Place(0, 3, kMosaicWhite);
  codes = Put(0, 3, 0x5F, kMosaicWhite);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x7F");
  EXPECT_EQ(At(0, 3), (ScreenCell{0x7F, kDrcsMosaic}));

  SetUp();  // without ODM the standard set is designated again
  state.options.ODM = false;
  state.g1_standard = false;
  Place(0, 3, kMosaicWhite);
  codes = Put(0, 3, 0x5F, kMosaicWhite);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1B\x29\x63\x5F");
}

TEST_F(EncoderTest, WithoutRepEveryCharacterIsSent) {
  state.options.OR = false;
  std::string codes = PutRow(0, 1, 5, 'A', kText);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "AAAAA");
  // A run of 63 three-byte letters goes out whole with the next positioning;
  // the 64th letter would have sent it at once (the run limit).
  SetUp();
  state.options.OR = false;
  EXPECT_EQ(PutRow(0, 5, 63, 0x82, kText), "\x1F\x45\x41");
  codes = Put(0, 12, 'x', kText);
  std::string letters;
  for (int i = 0; i < 63; ++i) letters += "\x19\x42\x65";
  EXPECT_EQ(codes, letters + "\x1F\x4C\x41");
}

TEST_F(EncoderTest, RowsAdvancedAndClearedToEndDescribeTheLastCall) {
  Place(38, 5, kMosaicWhite);
  Put(38, 5, 0x21, kMosaicWhite);
  EXPECT_EQ(state.rows_advanced, 0);
  Put(39, 5, 0x21, kMosaicWhite);
  EXPECT_EQ(state.rows_advanced, 1);
  Put(0, 6, 0x21, kMosaicWhite);
  EXPECT_EQ(state.rows_advanced, 0);
  Put(1, 6, 0, kMosaicWhite);
  EXPECT_EQ(state.rows_advanced, 0);
}

// --- definitions loaded on the fly --------------------------------------------

class OnTheFlyLoadingTest : public EncoderTest {
 protected:
  void SetUp() override {
    store.fill(0);
    store[0] = 0xFF;              // set 0, character 1 (0x21): top row lit
    store[10] = 0x80;             // set 0, character 2 (0x22): top left pixel
    store[940 + 9] = 0x03;        // set 1, character 1 (0x21): two pixels bottom right
    EncoderTest::SetUp();
    const PatternSource source{store.data(), {0, 0}};
    const EncoderOptions options = state.options;
    InitEncoder(state, model, glyphs, &source);
    state.options = options;
    Place(0, 1, kText);
  }
  std::array<uint8_t, 1880> store;
};

TEST_F(OnTheFlyLoadingTest, FirstUseSendsHeaderAndDefinitionLaterUsesNothingMore) {
  const std::string g0_header = "\x1F\x23\x20\x20\x20\x42\x49";
  const std::string g1_header = "\x1F\x23\x20\x20\x20\x43\x49";
  const std::string end = "\x1F\x5A\x5A";
  EXPECT_EQ(Put(0, 1, 0x21, kDrcsText), "");
  EXPECT_EQ(Put(1, 1, 0x22, kDrcsText),
            "\x1B\x28\x20\x42" + g0_header + "\x1F\x23\x21\x30\x7F\x70" + end + "\x21");
  EXPECT_EQ(Put(2, 1, 0x21, kDrcsText), "\x1F\x23\x22\x30\x60" + end + "\x22");
  // The mosaic needs SO: the run of 0x21 goes first, its pattern already held.
  EXPECT_EQ(Put(3, 1, 0x21, kDrcsMosaic), "\x21\x0E");
  EXPECT_EQ(FinishCodes(state),
            "\x1B\x29\x20\x43" + g1_header + "\x1F\x23\x21\x30" + std::string(13, '\x40') + "\x70" +
                end + "\x21" + "\x1B\x28\x40\x1B\x29\x63");
  EXPECT_TRUE(state.header_sent);
  EXPECT_FALSE(state.header_is_g0);
  EXPECT_EQ(glyphs.bytes[0], 0xFF);
  EXPECT_EQ(glyphs.bytes[940 + 9], 0x03);
}

TEST_F(OnTheFlyLoadingTest, ChangedPatternsAreLoadedAgainAndOffsetsSelectTheEntry) {
  std::string codes;
  LoadGlyph(state, codes, GlyphSet::G0, 0x21);
  codes.clear();
  LoadGlyph(state, codes, GlyphSet::G0, 0x21);
  EXPECT_EQ(codes, "");
  store[0] = 0x0F;  // the character got a new shape
  LoadGlyph(state, codes, GlyphSet::G0, 0x21);
  EXPECT_EQ(codes, "\x1F\x23\x21\x30\x43\x70\x1F\x5A\x5A");
  // A set starting at 10: code 0x2B is its first character; codes below it
  // and outside 0x21..0x7E load nothing.
  state.pattern_source.first[0] = 10;
  codes.clear();
  LoadGlyph(state, codes, GlyphSet::G0, 0x2B);
  EXPECT_EQ(codes, "\x1F\x23\x2B\x30\x43\x70\x1F\x5A\x5A");
  codes.clear();
  LoadGlyph(state, codes, GlyphSet::G0, 0x2A);
  LoadGlyph(state, codes, GlyphSet::G0, 0x20);
  LoadGlyph(state, codes, GlyphSet::G0, 0x7F);
  EXPECT_EQ(codes, "");
}

TEST(PackPattern, CutsEightyBitsIntoSixBitGroups) {
  const uint8_t top_row[10] = {0xFF};
  EXPECT_EQ(PackPattern(top_row), "\x7F\x70");
  const uint8_t last_bits[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03};
  EXPECT_EQ(PackPattern(last_bits), std::string(13, '\x40') + "\x70");
  const uint8_t empty[10] = {};
  EXPECT_EQ(PackPattern(empty), "");
  const uint8_t full[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(PackPattern(full), std::string(13, '\x7F') + "\x70");
  // 0xA5 0x0F: 101001 010000 1111.. groups 0x29, 0x10, 0x3C.
  const uint8_t mixed[10] = {0xA5, 0x0F};
  EXPECT_EQ(PackPattern(mixed), "\x69\x50\x7C");
}

// --- sequences worked out by hand -------------------------------------------------

TEST_F(EncoderTest, AWholeRowOfAlternatingColours) {
  std::string codes;
  for (int col = 0; col < 40; ++col) {
    codes += Put(col, 7, 0x7F, WithForeground(kMosaicWhite, col % 2 == 0 ? kRed : kBlue));
  }
  codes += FlushPending(state);
  // US row 7, SO, red; then per cell the block before it and its colour.
  std::string expected = "\x1F\x47\x41\x0E\x1B\x41";
  for (int col = 1; col < 40; ++col) expected += col % 2 == 0 ? "\x5F\x1B\x41" : "\x5F\x1B\x44";
  expected += "\x5F";
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(codes.size(), 124u);
  EXPECT_EQ(At(39, 7), (ScreenCell{0x5F, WithForeground(kMosaicWhite, kBlue)}));
}

TEST_F(EncoderTest, ARunCrossesTheEndOfRow24IntoRow1InPageMode) {
  std::string codes;
  for (int i = 0; i < 15; ++i) codes += Put((30 + i) % 40, i < 10 ? 24 : 1, 0x21, kMosaicWhite);
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1F\x58\x5F\x0E\x21\x12\x4E");  // US 24 30, SO, one and REP 14
  EXPECT_EQ(state.cursor_col, 5);
  EXPECT_EQ(state.cursor_row, 1);
  for (int col = 30; col < 40; ++col) EXPECT_EQ(At(col, 24).ch, 0x21);
  for (int col = 0; col < 5; ++col) EXPECT_EQ(At(col, 1).ch, 0x21);
}

TEST_F(EncoderTest, ARunCrossesTheEndOfRow24InRollMode) {
  state.options.roll = true;
  std::string codes;
  for (int i = 0; i < 15; ++i) {
    codes += Put((30 + i) % 40, 24, 0x21, kMosaicWhite);
    EXPECT_EQ(state.rows_advanced, i == 9 ? 1 : 0);
  }
  EXPECT_EQ(state.run.row, 23);  // the run scrolled up with the model
  codes += FlushPending(state);
  EXPECT_EQ(codes, "\x1F\x58\x5F\x0E\x21\x12\x4E");
  EXPECT_EQ(state.cursor_col, 5);
  EXPECT_EQ(state.cursor_row, 24);
  for (int col = 30; col < 40; ++col) {
    EXPECT_EQ(At(col, 23).ch, 0x21);
    EXPECT_EQ(At(col, 24).ch, 0);
  }
  for (int col = 0; col < 5; ++col) EXPECT_EQ(At(col, 24).ch, 0x21);
}

TEST_F(EncoderTest, SpacesToTheEndOfRow24InRollModeThenTheNextRow) {
  // The driver's way in roll mode: after the row's last cell wrapped, the
  // pending spaces become CAN and a line feed scrolls the terminal.
  state.options.roll = true;
  Place(30, 24, kMosaicWhite);
  PutRow(30, 24, 10, 0x20, kMosaicWhite);
  EXPECT_EQ(state.rows_advanced, 1);
  std::string codes = FlushPending(state);
  EXPECT_TRUE(state.cleared_to_end);
  codes += NewLine(state);
  EXPECT_EQ(codes, "\x18\x0A");
  EXPECT_EQ(state.cursor_col, 30);
  EXPECT_EQ(state.cursor_row, 24);
  // Without the row's end, the next row's first cell follows at the cursor:
  // CR and LF (2) would not beat a space and REP (3) by enough for CAN.
  SetUp();
  state.options.roll = true;
  Place(30, 24, kMosaicWhite);
  PutRow(30, 24, 10, 0x20, kMosaicWhite);
  codes = Put(0, 24, 0x21, kMosaicWhite);
  EXPECT_EQ(codes, "\x20\x12\x49");
  EXPECT_FALSE(state.cleared_to_end);
}

TEST_F(EncoderTest, DoubleSizeTextInRow24) {
  const CellAttributes big = kSize | kText;
  std::string codes = Put(10, 24, 'A', big);
  codes += Put(12, 24, 'B', big);
  EXPECT_EQ(codes, "\x1F\x58\x4B\x1B\x4F" "A");  // US 24 10, double size
  for (int col : {10, 11, 12, 13}) EXPECT_EQ(At(col, 23).ch, kCoveredMarker);
  EXPECT_EQ(At(11, 24).ch, kCoveredMarker);
  EXPECT_EQ(At(12, 24), (ScreenCell{'B', big}));
  EXPECT_EQ(state.cursor_col, 14);
  // CR, two BS back over the row's start onto row 23, LF: 4 bytes, kept size.
  codes = Put(38, 24, 'C', big);
  EXPECT_EQ(codes, "B\x0D\x08\x08\x0A");
  EXPECT_EQ(state.rows_advanced, 2);
  EXPECT_EQ(state.cursor_col, 0);
  EXPECT_EQ(state.cursor_row, 2);  // page mode: past row 24 to row 2
  EXPECT_EQ(At(39, 23).ch, kCoveredMarker);
  EXPECT_EQ(At(39, 24).ch, kCoveredMarker);
  EXPECT_EQ(FlushPending(state), "C");
}

TEST_F(EncoderTest, DoubleSizeTextInRow24InRollModeScrollsTwice) {
  state.options.roll = true;
  const CellAttributes big = kSize | kText;
  Put(38, 24, 'C', big);
  EXPECT_EQ(state.cursor_col, 0);
  EXPECT_EQ(state.cursor_row, 24);
  EXPECT_EQ(state.run.row, 22);
  EXPECT_EQ(At(38, 22), (ScreenCell{'C', big}));
  EXPECT_EQ(At(38, 21).ch, kCoveredMarker);
  EXPECT_EQ(At(38, 24).ch, 0);
  EXPECT_EQ(FlushPending(state), "C");
}

TEST_F(EncoderTest, NewLineScrollsPastRow24) {
  state.options.roll = true;
  Place(5, 24, kText);
  Put(5, 24, 'A', kText);
  EXPECT_EQ(NewLine(state), "A\x0A");
  EXPECT_EQ(state.cursor_row, 24);
  EXPECT_EQ(state.cursor_col, 6);
  EXPECT_EQ(At(5, 23).ch, 'A');
  Place(5, 10, kText);
  EXPECT_EQ(NewLine(state), "\x0A");
  EXPECT_EQ(state.cursor_row, 11);
}

}  // namespace
}  // namespace miralux
