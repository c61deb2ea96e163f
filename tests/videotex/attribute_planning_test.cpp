/*
 * Pins down the attribute bytes planned for a single screen cell. A plan starts from the character
 * and look wanted, the attributes the terminal currently holds and the cell to the left in the
 * model, and yields the character and look that will really show, a mask of codes to send and the
 * terminal state afterwards. The fixture prepares model and encoder state for the planning tests,
 * which turn each mask back into bytes to compare them. The last test calls the emitter directly,
 * without a model.
 */
#include "videotex/attribute_planning.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

using namespace attr;

// The two base looks differ only in bit 0x2000, so going from one to the other takes a single SO
// or SI byte.
constexpr CellAttributes kText = kTextAttributes;  // 0x0207
constexpr CellAttributes kMosaicWhite = kBlankAttributes;  // 0x2207

class AttributePlanningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModel(model);
    InitEncoder(state, model, glyphs, nullptr);
    // With both options on, a plan may send SO or SI, even for the set already in use, to reset
    // size, inverse or lining in one byte.
    state.options.OSG = true;
    state.options.OST = true;
  }
  // PlanAttributes is given only the state, yet its results follow what the tests write into this
  // model, so the model must stay in place as long as the state is used.
  ScreenModel model;
  TerminalGlyphs glyphs;
  EncoderState state;
};

std::string Emitted(const CellPlan& plan) {
  std::string codes;
  EmitAttributes(codes, plan.mask, plan.attributes);
  return codes;
}

// The look of the cell and the terminal state afterwards are separate expectations because they
// can differ: a letter after a blue delimiter shows on blue while the terminal itself stays on
// black.
struct PlanCase {
  const char* name;
  CellAttributes left;     // model cell at column 4 (the plan is for column 5)
  CellAttributes current;  // terminal state
  uint8_t ch;
  CellAttributes wanted;
  uint8_t want_ch;
  CellAttributes want_attributes;
  std::string want_codes;
  CellAttributes want_new_current;
};

// Several cases save bytes by changing what is asked. Green on green becomes a space on green,
// which needs no foreground code: from text that is SO and ESC 0x52, 3 bytes instead of 5.
TEST_F(AttributePlanningTest, PlansCodesCostAndAppearance) {
  const CellAttributes red_on_blue_mosaic = WithBackground(WithForeground(kMosaicWhite, kRed), kBlue);
  const CellAttributes green_on_green = WithBackground(WithForeground(kMosaicWhite, kGreen), kGreen);
  const CellAttributes green_ground = WithBackground(kMosaicWhite, kGreen);
  const CellAttributes blue_delimiter = kDelimiter | WithBackground(kText, kBlue);
  const CellAttributes big_inverse = kSize | kInverse | kText;
  // The same lining bit means separated mosaics in the mosaic set and underlining in the text set.
  const CellAttributes separated = kLining | kMosaicWhite;
  const PlanCase cases[] = {
      {"mosaic from text: SO, background, foreground", kMosaicWhite, kText, 0x35,
       red_on_blue_mosaic, 0x35, red_on_blue_mosaic, "\x0E\x1B\x54\x1B\x41", red_on_blue_mosaic},
      {"equal colours give the mosaic space", kMosaicWhite, kText, 0x7F, green_on_green, 0x20,
       green_ground, "\x0E\x1B\x52", green_ground},
      {"equal colours, another pattern", kMosaicWhite, kMosaicWhite, 0x2A, green_on_green, 0x20,
       green_ground, "\x1B\x52", green_ground},
      {"text space inside its zone costs nothing", kText, kText, ' ', kText, ' ', kText, "", kText},
      {"text space asked as delimiter resends masking", kText, kText, ' ', kDelimiter | kText, ' ',
       kDelimiter | kText, "\x1B\x5F", kText},
      {"letter after a blue delimiter shows blue", blue_delimiter, WithBackground(kText, kBlue), 'A',
       kText, 'A', WithBackground(kText, kBlue), "", WithBackground(kText, kBlue)},
      {"letter after a blue delimiter, terminal black", blue_delimiter, kText, 'A', kText, 'A',
       WithBackground(kText, kBlue), "", kText},
      {"SI resets double size and inverse", kText, big_inverse, 'A', kText, 'A', kText, "\x0F", kText},
      {"SO resent switches separated mosaics off", kMosaicWhite, separated, 0x21, kMosaicWhite, 0x21,
       kMosaicWhite, "\x0E", kMosaicWhite},
      {"double height is dropped in row 1", kText, kText, 'A', kDoubleHeight | kText, 'A', kText, "",
       kText},
      {"double height is dropped in row 1 after a mosaic", kText, kMosaicWhite, 'A',
       kDoubleHeight | kText, 'A', kText, "\x0F", kText},
      {"text to mosaic drops size, inverse and lining", kMosaicWhite, big_inverse | kLining, 0x21,
       kMosaicWhite, 0x21, kMosaicWhite, "\x0E", kMosaicWhite},
      {"mosaic to text", kText, kMosaicWhite, 'A', WithForeground(kText, kRed), 'A',
       WithForeground(kText, kRed), "\x0F\x1B\x41", WithForeground(kText, kRed)},
      {"underlined space shows its foreground", kLining | kText, kLining | kText, ' ',
       kLining | WithForeground(kText, kRed), ' ', kLining | WithForeground(kText, kRed), "\x1B\x41",
       kLining | WithForeground(kText, kRed)},
      {"plain space takes the terminal's foreground", kText, kText, ' ', WithForeground(kText, kRed),
       ' ', kText, "", kText},
      {"space delimiter for a new background", kText, kText, ' ', WithBackground(kText, kCyan), ' ',
       kDelimiter | WithBackground(kText, kCyan), "\x1B\x56", WithBackground(kText, kCyan)},
      {"flashing and inverse letter", kText, kText, 'A', kInverse | (kText & ~kSteady), 'A',
       kInverse | (kText & ~kSteady), "\x1B\x48\x1B\x5D", kInverse | (kText & ~kSteady)},
      {"masked mosaic space becomes a delimiter", kMosaicWhite, kMosaicWhite, 0x20,
       kMasked | kMosaicWhite, 0x20, kDelimiter | kMasked | kMosaicWhite, "\x1B\x58",
       kMasked | kMosaicWhite},
      {"mosaic takes the masking of its left neighbour", kMasked | kMosaicWhite, kMosaicWhite, 0x21,
       kMosaicWhite, 0x21, kMasked | kMosaicWhite, "", kMosaicWhite},
      {"separated mosaic from contiguous", kMosaicWhite, kMosaicWhite, 0x21, separated, 0x21,
       separated, "\x1B\x5A", separated},
      {"DRCS bit goes into the new current state", kText, kText, 'A', kDrcs | kText, 'A',
       kDrcs | kText, "", kDrcs | kText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start each case from a fresh model, so that nothing but its own left neighbour can influence
    // the plan.
    InitModel(model);
    // The left cell goes into both rows a case can use, 1 and 3.
    CellAt(model, 4, 1).attributes = c.left;
    CellAt(model, 4, 3).attributes = c.left;
    // The case name selects the row: a name containing "row 1" is planned there, the others in row
    // 3. Rewording such a name changes what is tested.
    const uint8_t row = std::string(c.name).find("row 1") != std::string::npos ? 1 : 3;
    const CellPlan plan = PlanAttributes(state, 5, row, c.ch, c.wanted, c.current);
    EXPECT_EQ(plan.col, 5);
    EXPECT_EQ(plan.row, row);
    EXPECT_EQ(plan.ch, c.want_ch);
    EXPECT_EQ(plan.attributes, c.want_attributes);
    EXPECT_EQ(Emitted(plan), c.want_codes);
    // The cost is the number of bytes emitted: 1 for SO or SI and 2 for each ESC pair, so SO,
    // background and foreground cost 5.
    EXPECT_EQ(plan.attribute_cost, c.want_codes.size());
    EXPECT_EQ(plan.new_current, c.want_new_current);
    // Planning attributes leaves positioning open: the kind stays Relative and the total stays 0,
    // even where the attribute cost is not.
    EXPECT_EQ(plan.kind, PositionKind::Relative);
    EXPECT_EQ(plan.total_cost, 0);
  }
}

// Leaving double size and inverse takes ESC 0x4C and ESC 0x5C, 4 bytes where the table above
// expects one SI; leaving separated mosaics takes 2 bytes instead of one SO.
TEST_F(AttributePlanningTest, WithoutTheShortcutsSizeInverseAndLiningCostTwoEach) {
  state.options.OST = false;
  state.options.OSG = false;
  CellPlan plan = PlanAttributes(state, 5, 3, 'A', kText, kSize | kInverse | kText);
  EXPECT_EQ(Emitted(plan), "\x1B\x4C\x1B\x5C");
  EXPECT_EQ(plan.attribute_cost, 4);
  plan = PlanAttributes(state, 5, 3, 0x21, kMosaicWhite, kLining | kMosaicWhite);
  EXPECT_EQ(Emitted(plan), "\x1B\x59");
  EXPECT_EQ(plan.attribute_cost, 2);
}

// Counterpart of the row 1 cases: in row 5 the double height bit survives in the plan and is paid
// for with its own code.
TEST_F(AttributePlanningTest, DoubleHeightOutsideTheTopRowsIsSent) {
  const CellPlan plan = PlanAttributes(state, 5, 5, 'A', kDoubleHeight | kText, kText);
  EXPECT_EQ(Emitted(plan), "\x1B\x4D");
  EXPECT_EQ(plan.attributes, kDoubleHeight | kText);
}

// The set code has to come first, because SO and SI reset size, inverse and lining and would undo
// those codes if sent after them. All eight groups together make 1 + 7 * 2 = 15 bytes.
TEST(EmitAttributes, WritesEveryGroupInTheTerminalsOrder) {
  const AttributeMask all = group::kSet | group::kMasking | group::kBackground | group::kLining |
                            group::kForeground | group::kFlashing | group::kSize | group::kInverse;
  const CellAttributes on = kMosaic | kMasked | kLining | kInverse | kDoubleWidth |
                            WithBackground(WithForeground(0, kYellow), kCyan);  // flashing
  std::string codes;
  EmitAttributes(codes, all, on);
  EXPECT_EQ(codes, "\x0E" "\x1B\x58" "\x1B\x56" "\x1B\x5A" "\x1B\x43" "\x1B\x48" "\x1B\x4E" "\x1B\x5D");
  codes.clear();
  // Bits left at zero are sent too when their group is in the mask: no mosaic bit gives SI, and
  // zero colours give black as ESC 0x50 and ESC 0x40.
  EmitAttributes(codes, all, kSteady | kDoubleHeight);
  EXPECT_EQ(codes, "\x0F" "\x1B\x5F" "\x1B\x50" "\x1B\x59" "\x1B\x40" "\x1B\x49" "\x1B\x4D" "\x1B\x5C");
  codes.clear();
  // Full double size has its own code, 0x4F, distinct from height alone (0x4D) and width alone
  // (0x4E).
  EmitAttributes(codes, group::kSize, kSize);
  EXPECT_EQ(codes, "\x1B\x4F");
  codes.clear();
  // The mask alone decides which groups are written; the attributes only supply their values, so
  // an empty mask writes nothing.
  EmitAttributes(codes, 0, on);
  EXPECT_EQ(codes, "");
}

}  // namespace
}  // namespace miralux
