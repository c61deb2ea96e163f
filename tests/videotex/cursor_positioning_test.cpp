/*
 * Checks how a cursor move between two cells is priced, chosen and written as terminal codes.
 * Planning weighs the possible forms against two prepared attribute plans, one for forms that keep
 * the current attributes and one for forms that reset them, and the emitter then turns the winner
 * into bytes. The step counting and the CSI rewriting are also tested alone, with counts worked
 * out by hand. The switches and designation flags live in the shared encoder state, so the table
 * loops set those they depend on before each case.
 */
#include "videotex/cursor_positioning.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

// GoogleTest builds a new fixture for each test, so switches set in one test do not reach another.
// The cases of a table inside one test do share the state.
class CursorPositioningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModel(model);
    InitEncoder(state, model, glyphs, nullptr);
  }
  // Plans with attribute costs a (kept attributes) and b (reset ones).
  CellPlan Plan(int fc, int fr, int tc, int tr, uint16_t a, uint16_t b, bool unknown = false) {
    CellPlan plan_a;
    plan_a.col = static_cast<uint8_t>(tc);
    plan_a.row = static_cast<uint8_t>(tr);
    plan_a.attribute_cost = a;
    plan_a.attributes = 0x1111;  // marks which plan was copied
    // Copied from plan_a so that the two differ only in attribute cost and marker.
    CellPlan plan_b = plan_a;
    plan_b.attribute_cost = b;
    plan_b.attributes = 0x2222;
    return PlanPosition(state, static_cast<uint8_t>(fc), static_cast<uint8_t>(fr),
                        static_cast<uint8_t>(tc), static_cast<uint8_t>(tr), plan_a, plan_b, unknown);
  }
  std::string Emit(const CellPlan& plan) {
    std::string codes;
    // Besides appending the bytes, this can change the designation flags in state.
    EmitPosition(codes, plan, state);
    return codes;
  }
  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
};

// Positions are given as column, then row. The total is the positioning bytes plus a or b,
// whichever belongs to the chosen kind.
struct PositionCase {
  const char* name;
  bool csi;
  bool unknown;
  int fc, fr, tc, tr;
  uint16_t a, b;
  PositionKind kind;
  std::string codes;
  uint16_t total;
};

TEST_F(CursorPositioningTest, ChoosesTheCheapestForm) {
  using K = PositionKind;
  // US is followed by 0x40 + row and 0x41 + column: row 5, column 35 gives 0x45 0x64. The CSI
  // absolute form sends decimal numbers with the column counted from 1, so row 12, column 20
  // becomes 12;21. In the tie case six steps plus 2 for kept attributes equal US with 3 plus 5,
  // and the relative move wins. With CSI on, the 8-byte absolute form keeps the attributes, so it
  // loses to US at 3 + 4 but beats it at 3 + 6.
  const PositionCase cases[] = {
      {"two steps right", false, false, 10, 5, 12, 5, 0, 0, K::Relative, "\x09\x09", 2},
      {"US beats wrapping left and CR", false, false, 2, 5, 35, 5, 0, 0, K::UnitSeparator,
       "\x1F\x45\x64", 3},
      {"one line down", false, false, 0, 10, 0, 11, 0, 0, K::Relative, "\x0A", 1},
      {"CR LF beats US", false, false, 30, 10, 0, 11, 0, 0, K::CarriageReturn, "\x0D\x0A", 2},
      {"cursor unknown: RS alone", false, true, 0, 0, 0, 1, 0, 0, K::RecordSeparator, "\x1E", 1},
      {"cursor unknown: US", false, true, 3, 3, 20, 12, 0, 0, K::UnitSeparator, "\x1F\x4C\x55", 3},
      {"into the status row from the page", false, false, 9, 7, 5, 0, 0, 0, K::StatusRow,
       "\x1F\x40\x46", 3},
      {"into the status row, cursor unknown", false, true, 0, 0, 0, 0, 0, 4, K::StatusRow,
       "\x1F\x40\x41", 7},
      {"inside the status row", false, false, 5, 0, 3, 0, 0, 0, K::Relative, "\x08\x08", 2},
      {"inside the status row, CR", false, false, 30, 0, 1, 0, 0, 0, K::CarriageReturn, "\x0D\x09",
       2},
      {"inside the status row, US", false, false, 30, 0, 10, 0, 0, 0, K::UnitSeparator,
       "\x1F\x40\x4B", 3},
      {"status row to the page: RS", false, false, 12, 0, 0, 2, 0, 0, K::RecordSeparator,
       "\x1E\x0A", 2},
      {"status row to the page: US", false, false, 12, 0, 12, 2, 0, 0, K::UnitSeparator,
       "\x1F\x42\x4D", 3},
      {"attributes kept make relative moves cheaper", false, false, 10, 5, 16, 5, 0, 4, K::Relative,
       "\x09\x09\x09\x09\x09\x09", 6},
      {"reset attributes cost more than they save", false, false, 10, 5, 13, 8, 2, 3,
       K::UnitSeparator, "\x1F\x48\x4E", 6},
      {"a tie keeps the candidate tried first", false, false, 10, 5, 13, 8, 2, 5, K::Relative,
       "\x09\x09\x09\x0A\x0A\x0A", 8},
      {"CSI: US stays cheapest", true, false, 0, 1, 20, 12, 0, 4, K::UnitSeparator, "\x1F\x4C\x55", 7},
      {"CSI: absolute position", true, false, 0, 1, 20, 12, 0, 6, K::CsiAbsolute,
       "\x1B\x5B\x31\x32\x3B\x32\x31\x48", 8},
      {"CSI: absolute, row 1 and column 0 left out", true, true, 0, 0, 0, 1, 0, 6, K::CsiAbsolute,
       "\x1B\x5B\x48", 3},
      {"CSI: absolute, row left out", true, true, 0, 0, 8, 1, 0, 6, K::CsiAbsolute,
       "\x1B\x5B\x3B\x39\x48", 5},
      {"CSI: relative move", true, false, 10, 12, 30, 12, 0, 10, K::Relative, "\x1B\x5B\x32\x30\x43",
       5},
      {"CSI: five moves as one sequence", true, false, 10, 5, 10, 10, 0, 10, K::Relative,
       "\x1B\x5B\x35\x42", 4},
      {"CSI: four moves stay single steps", true, false, 10, 5, 10, 9, 0, 10, K::Relative,
       "\x0A\x0A\x0A\x0A", 4},
      {"CSI: moves without wrapping beat the absolute form", true, false, 39, 12, 15, 11, 0, 10,
       K::Relative, "\x1B\x5B\x32\x34\x44\x0B", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.options.CSI = c.csi;
    // Cleared for each case, so that a flag found set afterwards was set by this case's
    // positioning.
    state.g0_standard = false;
    state.g1_standard = false;
    const CellPlan plan = Plan(c.fc, c.fr, c.tc, c.tr, c.a, c.b, c.unknown);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.total_cost, c.total);
    const std::string codes = Emit(plan);
    EXPECT_EQ(codes, c.codes);
    // The announced total is the positioning bytes plus the matching plan's attribute cost.
    EXPECT_EQ(plan.total_cost, codes.size() + (ResetsAttributes(plan.kind) ? c.b : c.a));
    // The marker proves that the attributes came from the same plan as the cost.
    EXPECT_EQ(plan.attributes, ResetsAttributes(plan.kind) ? 0x2222 : 0x1111);
    // Of the forms in the table, only the jump into the status row leaves both standard sets
    // designated; moves within that row do not touch the flags.
    const bool standard = plan.kind == PositionKind::StatusRow;
    EXPECT_EQ(state.g0_standard, standard);
    EXPECT_EQ(state.g1_standard, standard);
  }
}

TEST_F(CursorPositioningTest, TheRelativeCandidatesOfTheWrapExample) {
  // (2, 5) to (35, 5): seven BS wrap onto row 4, one LF: 8; from column 0, five BS and one LF.
  EXPECT_EQ(CountMoves(state, 2, 5, 35, 5, true), (CursorMoves{7, 0, 1, 0, 8}));
  EXPECT_EQ(CountMoves(state, 0, 5, 35, 5, true), (CursorMoves{5, 0, 1, 0, 6}));
  // With the last argument false the row ends are not crossed, which leaves 35 - 2 = 33 steps
  // right.
  EXPECT_EQ(CountMoves(state, 2, 5, 35, 5, false), (CursorMoves{0, 33, 0, 0, 33}));
}

struct MovesCase {
  const char* name;
  bool dc;
  int fc, fr, tc, tr;
  // In the order left, right, down, up, total.
  CursorMoves want;
};

TEST_F(CursorPositioningTest, CountsMovesWithTheWrapRules) {
  // Crossing a row end also changes the row: from (35, 5), seven steps right reach (2, 6) with no
  // step down. With DC the same seven steps from row 24 land on row 1, and one step up returns to
  // row 24. Wrapping needs more than half the distance, so exactly 20 columns or 12 rows are
  // walked directly.
  const MovesCase cases[] = {
      {"right through the row end", false, 35, 5, 2, 6, {0, 7, 0, 0, 7}},
      {"not through the bottom without DC", false, 35, 24, 2, 24, {33, 0, 0, 0, 33}},
      {"through the bottom with DC", true, 35, 24, 2, 24, {0, 7, 0, 1, 8}},
      {"not above row 1 without DC", false, 0, 1, 35, 1, {0, 35, 0, 0, 35}},
      {"above row 1 with DC", true, 0, 1, 35, 1, {5, 0, 1, 0, 6}},
      {"up through the top with DC", true, 5, 2, 5, 20, {0, 0, 0, 6, 6}},
      {"down through the bottom with DC", true, 5, 20, 5, 2, {0, 0, 6, 0, 6}},
      {"long up move without DC", false, 5, 20, 5, 2, {0, 0, 0, 18, 18}},
      {"half a row is not wrapped", false, 0, 5, 20, 5, {0, 20, 0, 0, 20}},
      {"half the page is not wrapped", true, 5, 1, 5, 13, {0, 0, 12, 0, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.options.DC = c.dc;
    EXPECT_EQ(CountMoves(state, c.fc, c.fr, c.tc, c.tr, true), c.want);
  }
}

TEST(CountRowMoves, MovesInsideTheStatusRow) {
  EXPECT_EQ(CountRowMoves(5, 3), (CursorMoves{2, 0, 0, 0, 2}));
  // Moves in the status row do not wrap: 36 steps right are counted although 4 steps left around
  // the row end would be fewer.
  EXPECT_EQ(CountRowMoves(3, 39), (CursorMoves{0, 36, 0, 0, 36}));
}

TEST(UseCsiMoves, RewritesCountsFromFiveOn) {
  // A negative count means one CSI sequence for that many steps. Five steps shrink to the 4 bytes
  // of ESC [ 5 B, while four single steps would gain nothing; the total is then 4 + 4 = 8.
  EXPECT_EQ(UseCsiMoves(CursorMoves{4, 0, 5, 0, 9}), (CursorMoves{4, 0, -5, 0, 8}));
  // A two-digit count takes 5 bytes and a one-digit count 4, hence 9.
  EXPECT_EQ(UseCsiMoves(CursorMoves{0, 10, 0, 9, 19}), (CursorMoves{0, -10, 0, -9, 9}));
  EXPECT_EQ(UseCsiMoves(CursorMoves{0, 39, 0, 0, 39}), (CursorMoves{0, -39, 0, 0, 5}));
}

TEST_F(CursorPositioningTest, EmitsCsiMovesInTheirOrder) {
  CellPlan plan;
  plan.kind = PositionKind::CsiHome;
  // The total of 8 covers the moves alone, 5 bytes for the CSI sequence and 3 line feeds, not the
  // 3 bytes of the home sequence in front.
  plan.moves = CursorMoves{-12, 0, 3, 0, 8};
  EXPECT_EQ(Emit(plan), "\x1B\x5B\x48" "\x1B\x5B\x31\x32\x44" "\x0A\x0A\x0A");
  plan.kind = PositionKind::Relative;
  plan.moves = CursorMoves{0, 2, 0, -6, 6};
  // Horizontal steps go out before vertical ones, whether single or as a CSI sequence.
  EXPECT_EQ(Emit(plan), "\x09\x09" "\x1B\x5B\x36\x41");
}

}  // namespace
}  // namespace miralux
