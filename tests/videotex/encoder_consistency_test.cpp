// Pseudo-random cell sequences (fixed seeds) through the encoder, checked
// four ways: every plan's announced cost is the number of bytes its codes
// take; after each PutCell the model holds the cell asked for, with the
// documented substitutions; the codes, replayed on a terminal model, show
// what the encoder's model believes, with the cursor, the attributes and
// the designations where the encoder believes them; and played on the
// viewer's Minitel (an independent decoder that follows the zone
// attributes too) they show the model cell for cell.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include "minitel_replay.h"
#include "roundtrip/screen_match.h"
#include "videotex/attribute_planning.h"
#include "videotex/cursor_positioning.h"
#include "videotex/encoder.h"
#include "videotex/text_to_videotex.h"
#include "videotex/videotex_codes.h"
#include "viewer/videotex_decoder.h"

namespace miralux {
namespace {

using namespace attr;
using testing::MinitelReplay;
using testing::ReplayCell;

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <std::size_t N>
  int Pick(const int (&values)[N]) { return values[Below(N)]; }

 private:
  std::mt19937 engine_;
};

struct Cell {
  uint8_t ch;
  CellAttributes a;
};

Cell RandomCell(Random& random) {
  const int colours[] = {kBlack, kBlue, kWhite, kWhite, kRed};
  CellAttributes a = kSteady;
  a = WithForeground(a, static_cast<ColourIndex>(random.Pick(colours)));
  a = WithBackground(a, static_cast<ColourIndex>(random.Pick(colours)));
  if (random.Chance(5)) a = ClearBits(a, kSteady);
  if (random.Chance(10)) a = SetBits(a, kLining);
  if (random.Chance(4)) a = SetBits(a, kMasked);
  if (random.Chance(5)) a = SetBits(a, kDelimiter);
  const bool drcs = random.Chance(15);
  if (drcs) a = SetBits(a, kDrcs);
  uint8_t ch;
  if (random.Chance(50)) {
    a = SetBits(a, kMosaic);
    if (drcs) {
      const int codes[] = {0x21, 0x22, 0x7E, 0x20, 0x7F};
      ch = static_cast<uint8_t>(random.Pick(codes));
    } else {
      const int codes[] = {0x20, 0x20, 0x7F, 0x5F, 0x21, 0x35, 0x40, 0x5E, 0x65, 0x3F};
      ch = static_cast<uint8_t>(random.Pick(codes));
    }
  } else {
    if (random.Chance(10)) a = SetBits(a, kInverse);
    if (random.Chance(6)) a = SetBits(a, kDoubleHeight);
    if (random.Chance(6)) a = SetBits(a, kDoubleWidth);
    if (drcs) {
      const int codes[] = {0x21, 0x22, 0x23, 0x20, 0x7F};
      ch = static_cast<uint8_t>(random.Pick(codes));
    } else {
      const int codes[] = {' ', ' ', 'A', 'B', 0x7F, 0x82, 0x9C, 0x8E, 0x07, 0x80};
      ch = static_cast<uint8_t>(random.Pick(codes));
    }
  }
  if (random.Chance(2)) ch = random.Chance(50) ? kNeverWritten : kCoveredMarker;
  return Cell{ch, a};
}

// The positioning and attribute codes of a plan take exactly its total cost.
void ExpectPlanCostsWhatItWrites(const EncoderState& state, uint8_t fc, uint8_t fr, uint8_t col,
                                 uint8_t row, const Cell& cell, CellAttributes current,
                                 bool unknown) {
  const CellPlan a = PlanAttributes(state, col, row, cell.ch, cell.a, current);
  const CellPlan b = PlanAttributes(state, col, row, cell.ch, cell.a, ResetAttributes(current));
  for (const CellPlan& plan : {a, b}) {
    std::string codes;
    EmitAttributes(codes, plan.mask, plan.attributes);
    ASSERT_EQ(codes.size(), plan.attribute_cost);
  }
  const CellPlan d = PlanPosition(state, fc, fr, col, row, a, b, unknown);
  EncoderState scratch = state;  // EmitPosition may change the designation flags
  std::string codes;
  EmitPosition(codes, d, scratch);
  if (d.attribute_cost > 0) EmitAttributes(codes, d.mask, d.attributes);
  ASSERT_EQ(codes.size(), d.total_cost) << "kind " << int(d.kind) << " from (" << int(fc) << ","
                                        << int(fr) << ") to (" << int(col) << "," << int(row) << ")";
}

bool ChosenByOdm(const EncoderOptions& options, const Cell& cell) {
  return options.ODM && (cell.ch == 0x20 || cell.ch == 0x7F ||
                         (IsMosaic(cell.a) && !Has(cell.a, kDrcs) && cell.ch == 0x5F));
}

// The model cell holds what was asked, with the documented substitutions:
// the mosaic codes of the terminal, the mosaic space for equal colours, the
// set chosen for spaces, DEL and the full block, zone attributes from the
// left, delimiters, no double height in rows 0 and 1, covered cells.
void ExpectCellAsAsked(const ScreenModel& before, const ScreenModel& model,
                       const EncoderState& state, uint8_t col, uint8_t row, Cell asked) {
  const bool mosaic = IsMosaic(asked.a);
  const int rows = state.rows_advanced;
  const int scrolls = state.options.roll && rows > 0 && row + rows >= 25 ? rows : 0;
  const int model_row = row - scrolls;
  ASSERT_GE(model_row, 0);
  const ScreenCell cell = CellAt(model, col, static_cast<uint8_t>(model_row));
  const CellAttributes m = cell.attributes;
  const CellAttributes p = col == 0 ? kBlankAttributes : CellAt(before, col - 1, row).attributes;

  const bool odm = ChosenByOdm(state.options, asked);
  const bool drcs = odm ? Has(m, kDrcs) : Has(asked.a, kDrcs);
  uint8_t ch = asked.ch;
  if (mosaic && drcs && odm && ch == 0x5F) ch = 0x7F;
  if (mosaic && !drcs) {
    if (ch >= 0x40 && ch <= 0x5E) ch = static_cast<uint8_t>(ch + 0x20);
    else if (ch == 0x7F) ch = 0x5F;
  }
  if (mosaic && Foreground(asked.a) == Background(asked.a)) ch = 0x20;

  ASSERT_EQ(cell.ch, ch);
  ASSERT_EQ(IsMosaic(m), mosaic);
  ASSERT_EQ(Has(m, kDrcs), drcs);
  if (mosaic) {
    ASSERT_FALSE(Has(m, kSize | kInverse));
    ASSERT_EQ(Background(m), Background(asked.a));
    if (ch != 0x20) {
      ASSERT_TRUE(Same(m, asked.a, kForeground | kSteady | kLining));
      ASSERT_TRUE(Same(m, p, kMasked));
      ASSERT_FALSE(Has(m, kDelimiter));
    } else {
      ASSERT_TRUE(Same(m, asked.a, kMasked));
      ASSERT_EQ(Has(m, kDelimiter), Has(asked.a, kDelimiter) || !Same(asked.a, p, kMasked));
    }
  } else {
    const CellAttributes size = row < 2 ? ClearBits(asked.a, kDoubleHeight) : asked.a;
    ASSERT_TRUE(Same(m, size, kSize | kInverse)) << std::hex << "asked " << int(asked.ch) << " " << asked.a << " got " << m << " at " << std::dec << int(col) << "," << int(row) << " current " << std::hex << state.current_attributes;
    const CellAttributes pz = IsMosaic(p) ? ClearBits(p, kLining) : p;
    if (ch != 0x20) {
      ASSERT_TRUE(Same(m, pz, kZoneBits));
      ASSERT_FALSE(Has(m, kDelimiter));
      ASSERT_TRUE(Same(m, asked.a, kForeground | kSteady));
    } else {
      ASSERT_TRUE(Same(m, asked.a, kZoneBits));
      ASSERT_EQ(Has(m, kDelimiter), Has(asked.a, kDelimiter) || !Same(asked.a, pz, kZoneBits));
      if ((Has(m, kLining) && !Has(m, kDelimiter)) || Has(m, kInverse)) {
        ASSERT_TRUE(Same(m, asked.a, kForeground | kSteady));
      }
    }
    if (Has(m, kDoubleWidth) && col < 39) {
      ASSERT_EQ(CellAt(model, col + 1, static_cast<uint8_t>(model_row)).ch, kCoveredMarker);
    }
    if (Has(m, kDoubleHeight) && model_row > 1) {
      ASSERT_EQ(CellAt(model, col, static_cast<uint8_t>(model_row - 1)).ch, kCoveredMarker);
    }
  }
}

std::string Where(int col, int row) {
  return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

// The replayed terminal shows what the model holds, everything sent.
void ExpectTerminalMatchesModel(const MinitelReplay& replay, const ScreenModel& model,
                                const EncoderState& state, const uint8_t* store) {
  ASSERT_EQ(replay.error(), "");
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 40; ++col) {
      const ScreenCell m = CellAt(model, static_cast<uint8_t>(col), static_cast<uint8_t>(row));
      const ReplayCell& r = replay.Cell(col, row);
      if (m.ch == kNeverWritten) {
        ASSERT_FALSE(r.written) << Where(col, row);
        continue;
      }
      ASSERT_TRUE(r.written) << Where(col, row);
      if (m.ch == kCoveredMarker) {
        ASSERT_TRUE(r.covered || r.cleared) << Where(col, row);
        continue;
      }
      ASSERT_FALSE(r.covered) << Where(col, row);
      const bool mosaic = IsMosaic(m.attributes);
      std::string bytes(1, static_cast<char>(m.ch));
      if (!mosaic) {
        bytes = TranslateChar(m.ch);
        if (bytes.empty()) bytes = " ";
      }
      ASSERT_EQ(r.bytes, bytes) << Where(col, row);
      ASSERT_EQ(IsMosaic(r.attributes), mosaic) << Where(col, row);
      const bool g2_symbol = bytes.size() == 2;
      const bool either_set = m.ch == 0x20 || m.ch == 0x7F || (mosaic && m.ch == 0x5F);
      if (!g2_symbol && !either_set) {
        ASSERT_EQ(r.drcs, Has(m.attributes, kDrcs)) << Where(col, row);
      }
      if (bytes != " ") {
        ASSERT_TRUE(Same(r.attributes, m.attributes, kForeground | kSteady)) << Where(col, row);
        if (mosaic) {
          ASSERT_TRUE(Same(r.attributes, m.attributes, kLining)) << Where(col, row);
        }
      }
      if (mosaic) {
        ASSERT_EQ(Background(r.attributes), Background(m.attributes)) << Where(col, row);
      } else {
        ASSERT_TRUE(Same(r.attributes, m.attributes, kSize | kInverse)) << Where(col, row);
      }
      if (store != nullptr && r.drcs && m.ch >= 0x21 && m.ch <= 0x7E) {
        const int set = mosaic ? 1 : 0;
        const auto* loaded = replay.Loaded(set, m.ch);
        ASSERT_NE(loaded, nullptr) << Where(col, row) << " DRCS character used before its definition";
        for (int k = 0; k < 10; ++k) {
          ASSERT_EQ((*loaded)[k], store[set * 940 + (m.ch - 0x21) * 10 + k]) << Where(col, row);
        }
      }
    }
  }
  if (state.cursor_known) {
    ASSERT_EQ(replay.col(), state.cursor_col);
    ASSERT_EQ(replay.row(), state.cursor_row);
  }
  const CellAttributes compared =
      kMosaic | kForeground | kBackground | kSteady | kLining | kMasked | kInverse | kSize;
  ASSERT_TRUE(Same(replay.current(), state.current_attributes, compared))
      << std::hex << replay.current() << " against " << state.current_attributes;
  ASSERT_EQ(replay.g0_drcs(), !state.g0_standard);
  ASSERT_EQ(replay.g1_drcs(), !state.g1_standard);
}

void RunScenario(uint32_t seed) {
  Random random(seed);
  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
  InitModel(model);
  ClearTerminalGlyphs(glyphs);

  std::array<uint8_t, 1880> store{};
  const bool loading = random.Chance(40);
  for (auto& b : store) b = static_cast<uint8_t>(random.Below(256) | 0x01);
  const PatternSource source{store.data(), {0, 0}};
  InitEncoder(state, model, glyphs, loading ? &source : nullptr);
  EncoderOptions& o = state.options;
  o.OR = random.Chance(80);
  o.ORX = random.Chance(30);
  o.ORC = random.Chance(70);
  o.OSG = random.Chance(70);
  o.OST = random.Chance(70);
  o.CSI = random.Chance(50);
  o.ODM = random.Chance(70);
  o.roll = random.Chance(30);
  o.DC = !o.roll && random.Chance(40);

  MinitelReplay replay(o.roll);
  auto minitel = std::make_unique<viewer::MinitelTerminal>();
  // The model follows the codes as written. A 1B's firmware draws otherwise
  // where a character is written over part of a double-size one, and clears
  // column 0 as well when CAN comes at column 39, as these random cells do:
  // the terminal plays them without its 1B ways.
  minitel->firmware_1b = false;
  minitel->screen.firmware_1b = false;
  const auto send = [&replay, &minitel](const std::string& codes) {
    replay.Feed(codes);
    viewer::Feed(*minitel, codes);
  };
  if (o.roll) viewer::Feed(*minitel, videotex_code::kEnterRollMode);
  if (random.Chance(50)) {  // after the clearing FF of a conversion
    state.cursor_known = true;
    state.cursor_row = 1;
    replay.Place(0, 1, kTextAttributes);
    viewer::Feed(*minitel, videotex_code::kClearScreen);
  }

  testing::ScreenMatchOptions matching;
  matching.glyphs = &glyphs;

  Cell cell{0x20, kBlankAttributes};
  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    uint8_t col;
    uint8_t row;
    if (state.cursor_known && random.Chance(75)) {
      col = state.cursor_col;
      row = state.cursor_row;
    } else {
      col = static_cast<uint8_t>(random.Below(40));
      row = static_cast<uint8_t>(random.Chance(5) ? 0 : 1 + random.Below(24));
      if (o.roll && random.Chance(40)) row = kLastRow;  // where a roll-mode picture is drawn
    }
    if (!random.Chance(65)) cell = RandomCell(random);

    ASSERT_NO_FATAL_FAILURE(ExpectPlanCostsWhatItWrites(state, state.cursor_col, state.cursor_row, col,
                                                        row, cell, state.current_attributes,
                                                        !state.cursor_known));
    if (state.run.count > 0) {
      ASSERT_NO_FATAL_FAILURE(ExpectPlanCostsWhatItWrites(state, state.run.col, state.run.row, col,
                                                          row, cell, state.run.attributes, false));
    }

    const ScreenModel before = model;
    const std::string codes = PutCell(state, col, row, cell.ch, cell.a);
    send(codes);
    if (cell.ch == kNeverWritten || cell.ch == kCoveredMarker) {
      ASSERT_EQ(codes, "");
      ASSERT_EQ(model.cells, before.cells);
    } else {
      ASSERT_NO_FATAL_FAILURE(ExpectCellAsAsked(before, model, state, col, row, cell));
    }

    if (random.Chance(8)) {
      // Send everything, as a driver does at the end of a row: in roll mode
      // a CAN over spaces the model already scrolled is followed by LF.
      const bool scrolled = state.run.count > 0 && state.run.scrolled;
      send(FlushPending(state));
      if (state.cleared_to_end && scrolled) send(NewLine(state));
      ASSERT_NO_FATAL_FAILURE(
          ExpectTerminalMatchesModel(replay, model, state, loading ? store.data() : nullptr));
      ASSERT_TRUE(testing::ScreenShowsModel(minitel->screen, model, matching));
    }
  }
  send(FinishCodes(state));
  EXPECT_TRUE(state.g0_standard && state.g1_standard);
  ASSERT_NO_FATAL_FAILURE(
      ExpectTerminalMatchesModel(replay, model, state, loading ? store.data() : nullptr));
  ASSERT_TRUE(testing::ScreenShowsModel(minitel->screen, model, matching));
}

// An encoder with repetitions and CANCEL on, its cursor known at (col, row)
// over a blank model.
struct RunEncoder {
  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
  RunEncoder(uint8_t col, uint8_t row, bool roll) {
    InitModel(model);
    InitEncoder(state, model, glyphs, nullptr);
    state.options.OR = true;
    state.options.ORC = true;
    state.options.roll = roll;
    state.cursor_known = true;
    state.cursor_col = col;
    state.cursor_row = row;
    state.current_attributes = kBlankAttributes;
  }
};

// Spaces up to the end of row 24 in roll mode scroll the model at once, the
// terminal only when they are sent. Replacing them by CAN before a
// positioning elsewhere would leave the terminal one row off.
TEST(EncoderConsistency, SpacesHeldOverAScrollAreSentBeforeAPositioningElsewhere) {
  RunEncoder encoder(30, 24, true);
  ScreenModel& model = encoder.model;
  EncoderState& state = encoder.state;
  MinitelReplay replay(true);
  replay.Place(30, 24, kBlankAttributes);
  for (uint8_t col = 30; col < 40; ++col) replay.Feed(PutCell(state, col, 24, 0x20, kBlankAttributes));
  const std::string codes = PutCell(state, 5, 10, 0x21, kBlankAttributes);
  EXPECT_EQ(codes, "\x20\x12\x49\x1F\x4A\x46\x0E");  // a space, REP 9, US 10 5, SO: no CAN
  replay.Feed(codes);
  replay.Feed(FlushPending(state));
  ExpectTerminalMatchesModel(replay, model, state, nullptr);
}

// Spaces from the last column of a row over the whole next row: CAN at the
// run's start would clear only that last column, so the run is sent.
TEST(EncoderConsistency, SpacesFromTheLastColumnOverTheNextRowAreNotCleared) {
  RunEncoder encoder(39, 5, false);
  ScreenModel& model = encoder.model;
  EncoderState& state = encoder.state;
  MinitelReplay replay(false);
  replay.Place(39, 5, kBlankAttributes);
  for (int i = 0; i < 41; ++i) {
    replay.Feed(PutCell(state, static_cast<uint8_t>((39 + i) % 40), static_cast<uint8_t>(5 + (39 + i) / 40),
                        0x20, kBlankAttributes));
  }
  const std::string codes = PutCell(state, 10, 12, 0x21, kBlankAttributes);
  EXPECT_EQ(codes, "\x20\x12\x68\x1F\x4C\x4B\x0E");  // a space, REP 40, US 12 10, SO
  replay.Feed(codes);
  replay.Feed(FlushPending(state));
  ExpectTerminalMatchesModel(replay, model, state, nullptr);
}

TEST(EncoderConsistency, RandomCellSequencesCostWhatTheyWriteAndShowTheModel) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunScenario(seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace miralux
