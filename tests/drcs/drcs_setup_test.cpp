// SetupDrcs: every normalisation of the DRCS settings, the sample grid and
// its steps, the two sets, and the standard glyph lists of GT and GTP.
#include "drcs/drcs_setup.h"

#include <gtest/gtest.h>

#include "drcs/glyph_tables.h"
#include "picture/geometry.h"
#include "picture/pcx_reader.h"

namespace miralux {
namespace {

constexpr int64_t kOne = 65536;

Sampling SetUpFor(Settings& settings, DrcsState& state, uint16_t width = 320, uint16_t height = 200) {
  PcxImage image;
  image.width = width;
  image.height = height;
  Sampling sampling;
  PrepareGeometry(settings, image, sampling);
  SetupDrcs(settings, sampling, state);
  return sampling;
}

TEST(SetupDrcs, TheDefaultsGiveEightByTenSamplesPerCell) {
  Settings settings;
  DrcsState state;
  state.stats.standard_count = 5;
  state.stats.possible_pixels = 80;
  state.forced_near = true;
  const Sampling sampling = SetUpFor(settings, state);
  EXPECT_EQ(sampling.target_width, 320);
  EXPECT_EQ(sampling.target_height, 240);
  EXPECT_EQ(sampling.horizontal_step, kOne);
  // TP is kept only with double height: one step of 200 x 65536 / 240.
  EXPECT_EQ(settings.TP, 0);
  EXPECT_EQ(sampling.vertical_steps.top, 54613);
  EXPECT_EQ(sampling.vertical_steps.middle, 54613);
  EXPECT_EQ(sampling.vertical_steps.bottom, 54613);
  ASSERT_EQ(sampling.sample_rows.size(), 11u);
  for (const auto& row : sampling.sample_rows) EXPECT_EQ(row.size(), 320u);
  EXPECT_EQ(settings.BW.limit, 31);
  EXPECT_EQ(settings.BW.propagation, 11);
  EXPECT_EQ(settings.PE, 76);
  EXPECT_EQ(state.stats.standard_count, 0);
  EXPECT_EQ(state.stats.possible_pixels, 0);
  EXPECT_FALSE(state.forced_near);
  EXPECT_EQ(state.remaining_chars, 188);
  EXPECT_EQ(state.remaining_cells, 960);
  EXPECT_TRUE(state.exact_entries.empty());  // GT: none by default
  EXPECT_EQ(state.near_entries.size(), BuiltInText1().size());
}

TEST(SetupDrcs, InGreysBothSetsAtNormalSize) {
  Settings settings;
  settings.mode = ConversionMode::Drcs;
  settings.DG = 1;
  settings.TT = 3;
  settings.G0 = {0, 20};
  settings.G1 = {10, 50};
  DrcsState state;
  const Sampling sampling = SetUpFor(settings, state);
  EXPECT_TRUE(state.grey_cells);
  EXPECT_EQ(settings.TT, 0);
  EXPECT_EQ(sampling.h_factor, 1);
  EXPECT_EQ(state.sets[0].capacity, 20);
  EXPECT_EQ(state.sets[1].first, 10);
  EXPECT_EQ(state.sets[1].capacity, 50);
  EXPECT_EQ(state.remaining_chars, 70);
  EXPECT_EQ(state.grey_carry.row.size(), 40u);

  // The switch means nothing to the other renderings (the PCX re-save runs
  // the same setup): their settings stay as given.
  Settings resave;
  resave.mode = ConversionMode::PcxResave;
  resave.DG = 1;
  resave.TT = 1;
  DrcsState resave_state;
  SetUpFor(resave, resave_state);
  EXPECT_FALSE(resave_state.grey_cells);
  EXPECT_EQ(resave.TT, 1);
  EXPECT_EQ(resave_state.sets[0].capacity, 94);
}

TEST(SetupDrcs, NormalisesTheSettingsInPlace) {
  struct Case {
    const char* what;
    void (*change)(Settings&);
    bool (*holds)(const Settings&, const DrcsState&);
  };
  const Case cases[] = {
      {"G0 90,10 leaves 4 (codes 0x7B..0x7E)",
       [](Settings& s) { s.G0 = {90, 10}; },
       [](const Settings& s, const DrcsState& d) {
         return d.sets[0].first == 90 && d.sets[0].capacity == 4 && s.G0.count == 4 && d.remaining_chars == 98;
       }},
      {"G0 94,10 starts at 0",
       [](Settings& s) { s.G0 = {94, 10}; },
       [](const Settings& s, const DrcsState& d) {
         return d.sets[0].first == 0 && d.sets[0].capacity == 10 && s.G0.first == 0;
       }},
      {"G1 count 0: only set 0 counts",
       [](Settings& s) { s.G1 = {0, 0}; },
       [](const Settings&, const DrcsState& d) { return d.sets[1].capacity == 0 && d.remaining_chars == 94; }},
      {"RD 3,7 becomes 8,10",
       [](Settings& s) { s.RD = {3, 7}; },
       [](const Settings& s, const DrcsState&) { return s.RD.x == 8 && s.RD.y == 10; }},
      {"RD 4,5 stays",
       [](Settings& s) { s.RD = {4, 5}; },
       [](const Settings& s, const DrcsState&) { return s.RD.x == 4 && s.RD.y == 5; }},
      {"BW 1,150,200 becomes 0, 31, 11",
       [](Settings& s) { s.BW = {1, 150, 200}; },
       [](const Settings& s, const DrcsState&) {
         return s.BW.algorithm == 0 && s.BW.limit == 31 && s.BW.propagation == 11;
       }},
      {"BW 0,100,100 gives 63 and 16",
       [](Settings& s) { s.BW = {0, 100, 100}; },
       [](const Settings& s, const DrcsState&) { return s.BW.limit == 63 && s.BW.propagation == 16; }},
      {"PE 0 gives 80", [](Settings& s) { s.PE = 0; },
       [](const Settings& s, const DrcsState&) { return s.PE == 80; }},
      {"PE 100 gives 0", [](Settings& s) { s.PE = 100; },
       [](const Settings& s, const DrcsState&) { return s.PE == 0; }},
      {"PE 200 is taken as 100", [](Settings& s) { s.PE = 200; },
       [](const Settings& s, const DrcsState&) { return s.PE == 0; }},
      {"MT 4,7 becomes 0,0", [](Settings& s) { s.MT = {4, 7}; },
       [](const Settings& s, const DrcsState&) { return s.MT.method == 0 && s.MT.n == 0; }},
      {"MT 3,-2 stays", [](Settings& s) { s.MT = {3, -2}; },
       [](const Settings& s, const DrcsState&) { return s.MT.method == 3 && s.MT.n == -2; }},
      {"CT 9 and CF 9 become 7 and 0", [](Settings& s) { s.CT = 9; s.CF = 9; },
       [](const Settings& s, const DrcsState&) { return s.CT == 7 && s.CF == 0; }},
      {"TT 4 becomes 0", [](Settings& s) { s.TT = 4; },
       [](const Settings& s, const DrcsState&) { return s.TT == 0 && s.G1.count == 94 && s.GS == 1; }},
      {"TT 2 with M 30,1,10,24: width 5", [](Settings& s) { s.TT = 2; s.M = {30, 1, 10, 24}; },
       [](const Settings& s, const DrcsState& d) { return s.M.width == 5 && d.remaining_cells == 120; }},
      {"TT 2 with M column 39: width 1", [](Settings& s) { s.TT = 2; s.M = {39, 1, 40, 24}; },
       [](const Settings& s, const DrcsState&) { return s.M.width == 1; }},
      {"TT 2 with M 0,1,20,24 fits", [](Settings& s) { s.TT = 2; s.M = {0, 1, 20, 24}; },
       [](const Settings& s, const DrcsState&) { return s.M.width == 20; }},
      {"TT 1: no mosaic set", [](Settings& s) { s.TT = 1; },
       [](const Settings& s, const DrcsState& d) {
         return d.sets[1].capacity == 0 && s.G1.count == 0 && s.GS == 0 && d.remaining_chars == 94;
       }},
      {"TP on with TT 1 and RD 8,5 is switched off", [](Settings& s) { s.TT = 1; s.RD = {8, 5}; },
       [](const Settings& s, const DrcsState&) { return s.TP == 0; }},
      {"TP on with TT 3 and RD 8,10 stays", [](Settings& s) { s.TT = 3; },
       [](const Settings& s, const DrcsState&) { return s.TP == 1; }},
      {"TP on with TT 0 is switched off", [](Settings& s) { s.TT = 0; },
       [](const Settings& s, const DrcsState&) { return s.TP == 0; }},
  };
  for (const Case& c : cases) {
    Settings settings;
    DrcsState state;
    c.change(settings);
    SetUpFor(settings, state);
    EXPECT_TRUE(c.holds(settings, state)) << c.what;
  }
}

TEST(SetupDrcs, TheGridFollowsRdAndTheProportionalSteps) {
  Settings settings;
  settings.RD = {2, 5};
  settings.M = {0, 1, 10, 3};
  DrcsState state;
  Sampling sampling = SetUpFor(settings, state, 100, 60);
  EXPECT_EQ(sampling.target_width, 20);
  EXPECT_EQ(sampling.target_height, 15);
  EXPECT_EQ(sampling.horizontal_step, 5 * kOne);
  EXPECT_EQ(sampling.vertical_steps.middle, 4 * kOne);
  EXPECT_EQ(sampling.sample_rows.size(), 6u);

  // Double height with RD y 10: 1.5, 1 and 0.5 times the step of one sample row.
  Settings tall;
  tall.TT = 1;
  tall.M = {0, 1, 40, 12};
  DrcsState tall_state;
  sampling = SetUpFor(tall, tall_state, 320, 121);
  EXPECT_EQ(tall.TP, 1);
  EXPECT_EQ(sampling.v_factor, 2);
  EXPECT_EQ(sampling.h_factor, 1);
  const int64_t c = 121 * kOne / 120;  // 66082
  EXPECT_EQ(sampling.vertical_steps.top, c + c / 2);
  EXPECT_EQ(sampling.vertical_steps.middle, c);
  EXPECT_EQ(sampling.vertical_steps.bottom, c / 2);
}

TEST(SetupDrcs, GtAndGtpBecomeListsOfStandardGlyphs) {
  Settings settings;
  settings.GT = std::string("A\x00\xB0", 3);
  settings.GTP = std::string("\x82");
  DrcsState state;
  SetUpFor(settings, state);
  EXPECT_EQ(state.exact_entries, (std::vector<GEntry>{0x2201, 0, 0}));
  EXPECT_EQ(state.near_entries, (std::vector<GEntry>{0x0705}));

  settings = Settings{};
  settings.GTP = std::string();
  SetUpFor(settings, state);
  EXPECT_TRUE(state.near_entries.empty());
}

}  // namespace
}  // namespace miralux
