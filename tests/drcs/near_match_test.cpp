// Near matching: the threshold and the lit-count bound, forced matching, the
// pushed score under OPP and OPR, the order and the tie rule, the blank and
// full candidates; and a property check against a plain pixel-by-pixel
// scoring of every candidate in order.
#include "drcs/near_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "choice_test_bench.h"
#include "drcs/cell_writing.h"

namespace miralux {
namespace {

using namespace choice_test;
using namespace attr;

// Puts `glyph` into set s as its next character, as an allocation would.
void Allocate(DrcsState& state, int s, const Bitmap& glyph) {
  DrcsSet& set = state.sets[static_cast<std::size_t>(s)];
  ++set.used;
  set.lit_counts[set.used - 1u] = static_cast<uint8_t>(LitPixels(glyph));
  PatternOf(state.patterns, s, set.used) = glyph;
}

Bitmap RowsOf(uint8_t byte, int first, int last) {
  Bitmap b{};
  for (int r = first; r <= last; ++r) b[r] = byte;
  return b;
}

class NearMatching : public ::testing::Test, public ChoiceBench {};

TEST_F(NearMatching, ANearlyEmptyCellIsBlankWithTheBlanksCode) {
  Start();  // PE 5: threshold 76
  const Bitmap three_dots = Flipped(kBlankGlyph, {{0, 0}, {0, 7}, {9, 0}});
  ASSERT_TRUE(Choose(three_dots));
  EXPECT_EQ(state.near_threshold, 76);
  EXPECT_EQ(state.choice.kind, ChoiceKind::Blank);
  EXPECT_EQ(state.choice.quality, 77);
  EXPECT_FALSE(state.choice.is_new);
  settings.OV = 0;
  EXPECT_EQ(ResolveCellWrite(settings, state, PendingRun{}).code, 0x20);

  const Bitmap three_holes = Complement(three_dots);
  ASSERT_TRUE(Choose(three_holes));
  EXPECT_EQ(state.choice.kind, ChoiceKind::Full);
  EXPECT_EQ(state.choice.quality, 77);
  EXPECT_EQ(ResolveCellWrite(settings, state, PendingRun{}).code, 0x7F);
  EXPECT_EQ(state.sets[0].used, 0);
}

TEST_F(NearMatching, FourDifferingPixelsReuseACharacterFiveDoNotUnlessForced) {
  struct Case {
    const char* what;
    uint8_t g0_count;
    bool five;
    ChoiceKind kind;
    uint8_t number;
    uint8_t quality;
    bool is_new;
  };
  const Case cases[] = {
      {"4 pixels", 94, false, ChoiceKind::DrcsG0, 1, 76, false},
      {"5 pixels", 94, true, ChoiceKind::DrcsG0, 2, 80, true},
      {"5 pixels, no character left", 1, true, ChoiceKind::DrcsG0, 1, 75, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceBench bench;
    bench.settings.G0.count = c.g0_count;
    bench.settings.G1.count = 0;
    bench.Start();
    ASSERT_TRUE(bench.Choose(kBlot));
    const Bitmap four = Flipped(kBlot, {{0, 2}, {3, 3}, {5, 0}, {9, 7}});
    const Bitmap cell = c.five ? Flipped(four, {{7, 1}}) : four;
    ASSERT_TRUE(bench.Choose(cell));
    EXPECT_EQ(bench.state.forced_near, c.g0_count == 1);
    EXPECT_EQ(bench.state.choice.kind, c.kind);
    EXPECT_EQ(bench.state.choice.number, c.number);
    EXPECT_EQ(bench.state.choice.attributes, kDrcs);
    EXPECT_EQ(bench.state.choice.quality, c.quality);
    EXPECT_EQ(bench.state.choice.is_new, c.is_new);
  }
}

TEST_F(NearMatching, TheInverseOfASetZeroCharacterMatchesNearlyInInverseVideo) {
  Start();
  Allocate(state, 0, kBlot);
  Allocate(state, 1, kSmudge);
  struct Case {
    Bitmap cell;
    bool accepted;
    ChoiceKind kind;
    CellAttributes attributes;
  };
  const Case cases[] = {
      {Flipped(Complement(kBlot), {{1, 1}, {2, 2}}), true, ChoiceKind::DrcsG0, kDrcs | kInverse},
      {Flipped(Complement(kSmudge), {{1, 1}, {2, 2}}), false, ChoiceKind::G0Char, 0},
  };
  for (const Case& c : cases) {
    SetCell(c.cell);
    PrepareCellChoice(settings, state);
    EXPECT_EQ(NearMatch(settings, state), c.accepted);
    EXPECT_EQ(state.choice.kind, c.kind);
    EXPECT_EQ(state.choice.attributes, c.attributes);
  }
}

TEST_F(NearMatching, PushedScoresUnderOppAndOpr) {
  // A nearly empty cell (4 lit pixels on row 0) and a character one pixel to
  // its left: plain 78, pushed (78 + 80) / 2 = 79 since only the right shift
  // does as well. A half-lit cell (columns 3..6) and a character of columns
  // 2..5: plain 60, pushed (60 + 76 + 80 + 76) / 4 = 73.
  const Bitmap empty_cell = RowsOf(0x3C, 0, 0);
  const Bitmap empty_glyph = RowsOf(0x78, 0, 0);
  const Bitmap half_cell = RowsOf(0x1E, 0, 9);
  const Bitmap half_glyph = RowsOf(0x3C, 0, 9);
  struct Case {
    const char* what;
    bool half;
    uint8_t opp;
    uint8_t opr;
    bool accepted;
    uint8_t quality;
  };
  const Case cases[] = {
      {"nearly empty, plain", false, 0, 0, true, 78},
      {"nearly empty, OPR", false, 0, 1, true, 79},
      {"nearly empty, OPP", false, 1, 0, true, 79},
      {"half, plain", true, 0, 0, false, 0},
      {"half, OPR: no blank or full candidate first", true, 0, 1, false, 0},
      {"half, OPP", true, 1, 0, true, 73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceBench bench;
    bench.settings.PE = 20;  // threshold 80 - 16 = 64
    bench.settings.OPP = c.opp;
    bench.settings.OPR = c.opr;
    bench.Start();
    Allocate(bench.state, 0, c.half ? half_glyph : empty_glyph);
    bench.SetCell(c.half ? half_cell : empty_cell);
    PrepareCellChoice(bench.settings, bench.state);
    ASSERT_EQ(bench.state.near_threshold, 64);
    EXPECT_EQ(NearMatch(bench.settings, bench.state), c.accepted);
    if (!c.accepted) continue;
    // Ties with a mosaic at 73 go to the DRCS character, which comes first.
    EXPECT_EQ(bench.state.choice.kind, ChoiceKind::DrcsG0);
    EXPECT_EQ(bench.state.choice.number, 1);
    EXPECT_EQ(bench.state.choice.quality, c.quality);
    EXPECT_EQ(bench.settings.OPP, c.opp);  // restored
  }
}

TEST_F(NearMatching, ADrcsCharacterWinsATieWithAMosaic) {
  Start();
  const Bitmap mosaic = state.glyphs.contiguous_mosaic[5];
  const Bitmap cell = Flipped(mosaic, {{0, 0}, {9, 7}});
  SetCell(cell);
  PrepareCellChoice(settings, state);
  ASSERT_TRUE(NearMatch(settings, state));
  EXPECT_EQ(state.choice.kind, ChoiceKind::MosaicChar);
  EXPECT_EQ(state.choice.number, 6);
  EXPECT_EQ(state.choice.quality, 78);

  Allocate(state, 0, mosaic);
  PrepareCellChoice(settings, state);
  ASSERT_TRUE(NearMatch(settings, state));
  EXPECT_EQ(state.choice.kind, ChoiceKind::DrcsG0);
  EXPECT_EQ(state.choice.number, 1);
  EXPECT_EQ(state.choice.attributes, kDrcs);
  EXPECT_EQ(state.choice.quality, 78);
}

TEST_F(NearMatching, TheLitCountBoundSkipsAGlyphWhosePushedScoreWouldPass) {
  // The cell: row 4, pixels 3..6 (4 lit). The character: row 4, pixels 4..7,
  // and four pixels in column 0 (8 lit), so that the bound is 80 - 4 = 76.
  // Plain it scores 74; moved left it is the cell (80) and no other shift
  // reaches 74, so it pushes to (74 + 80) / 2 = 77, above its bound.
  Bitmap cell{};
  cell[4] = 0x1E;
  Bitmap character{};
  character[4] = 0x0F;
  character = Flipped(character, {{0, 0}, {2, 0}, {6, 0}, {8, 0}});
  struct Case {
    uint8_t opp;
    uint16_t threshold;
    bool forced;
    bool accepted;
    ChoiceKind kind;
    uint8_t quality;
  };
  const Case cases[] = {
      {0, 76, false, true, ChoiceKind::Blank, 76},  // plain 74 loses to the blank
      {1, 76, false, true, ChoiceKind::DrcsG0, 77},
      {1, 77, false, false, ChoiceKind::G0Char, 0},  // skipped: its lit count cannot reach 77
      {1, 77, true, true, ChoiceKind::DrcsG0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "OPP " << int{c.opp} << " threshold " << c.threshold
                                    << (c.forced ? " forced" : ""));
    ChoiceBench bench;
    bench.settings.ODM = 0;  // the character alone, beside blank and full
    bench.settings.OPP = c.opp;
    bench.Start();
    Allocate(bench.state, 0, character);
    bench.SetCell(cell);
    PrepareCellChoice(bench.settings, bench.state);
    bench.state.near_threshold = c.threshold;
    bench.state.forced_near = c.forced;
    EXPECT_EQ(NearMatch(bench.settings, bench.state), c.accepted);
    EXPECT_EQ(bench.state.choice.kind, c.kind);
    EXPECT_EQ(bench.state.choice.quality, c.quality);
  }
}

// --- property check -----------------------------------------------------------

bool PixelOf(const Bitmap& b, int row, int x) { return (b[row] >> (7 - x) & 1) != 0; }

int CountLit(const Bitmap& b) {
  int n = 0;
  for (int r = 0; r < 10; ++r)
    for (int x = 0; x < 8; ++x) n += PixelOf(b, r, x);
  return n;
}

// Pixels where the cell agrees with the glyph (or its complement).
int Agreeing(const Bitmap& cell, const Bitmap& glyph, bool inverse) {
  int n = 0;
  for (int r = 0; r < 10; ++r)
    for (int x = 0; x < 8; ++x) n += PixelOf(cell, r, x) == (PixelOf(glyph, r, x) != inverse);
  return n;
}

// The glyph moved dr rows down and dx pixels right, pixels moved in unlit.
Bitmap Moved(const Bitmap& glyph, int dr, int dx) {
  Bitmap out{};
  for (int r = 0; r < 10; ++r) {
    for (int x = 0; x < 8; ++x) {
      const int from_r = r - dr;
      const int from_x = x - dx;
      if (from_r >= 0 && from_r < 10 && from_x >= 0 && from_x < 8 && PixelOf(glyph, from_r, from_x)) {
        out[r] = static_cast<uint8_t>(out[r] | (0x80 >> x));
      }
    }
  }
  return out;
}

int Pushed(const Bitmap& cell, const Bitmap& glyph, bool inverse) {
  static const int kMoves[8][2] = {{-1, 0}, {-1, -1}, {-1, 1}, {0, -1}, {1, -1}, {0, 1}, {1, 1}, {1, 0}};
  const int s0 = Agreeing(cell, glyph, inverse);
  int count = 0, sum = 0;
  for (const auto& m : kMoves) {
    const int s = Agreeing(cell, Moved(glyph, m[0], m[1]), inverse);
    if (s >= s0) ++count, sum += s;
  }
  return count > 0 ? (s0 + sum) / (count + 1) : s0;
}

// One candidate of the order: a glyph in normal or inverse video.
struct Candidate {
  ChoiceKind kind;
  uint8_t number;
  CellAttributes attributes;
  Bitmap glyph;
  bool inverse;
};

std::vector<Candidate> CandidatesInOrder(const Settings& s, const DrcsState& state) {
  std::vector<Candidate> order;
  const bool oi = s.OI != 0;
  auto add = [&](ChoiceKind kind, int number, CellAttributes a, const Bitmap& g, bool inverse_ok) {
    order.push_back({kind, static_cast<uint8_t>(number), a, g, false});
    if (inverse_ok && oi) order.push_back({kind, static_cast<uint8_t>(number), SetBits(a, kInverse), g, true});
  };
  add(ChoiceKind::Blank, 0, 0, kBlankGlyph, false);
  add(ChoiceKind::Full, 0x5F, 0, kFullGlyph, false);
  if (s.OPD) {
    for (int j = 1; j <= state.sets[0].used; ++j)
      add(ChoiceKind::DrcsG0, j, kDrcs, PatternOf(state.patterns, 0, j), true);
    for (int j = 1; j <= state.sets[1].used; ++j)
      add(ChoiceKind::DrcsG1, j, kDrcs | kMosaic, PatternOf(state.patterns, 1, j), false);
  }
  if (s.ODM && s.OPM) {
    if (s.OSP && s.GS && s.TT == 0) {
      for (int p = 0; p < 96; ++p) add(ChoiceKind::MosaicChar, p + 1, kMosaic, state.glyphs.contiguous_mosaic[p], false);
      if (s.GSD)
        for (int p = 0; p < 96; ++p)
          add(ChoiceKind::SeparatedChar, p + 1, kMosaic | kLining, state.glyphs.separated_mosaic[p], false);
    }
    if (s.GCP && s.GC) {
      if (state.near_entries.empty()) {
        for (int c = 0x21; c <= 0x7E; ++c) add(ChoiceKind::G0Char, c - 0x1F, 0, G0Font[c - 0x20], true);
        for (int k = 0; k < 18; ++k) add(ChoiceKind::G2SpecialChar, k + 1, 0, G2Specials[k], true);
        for (int k = 0; k < 21; ++k) add(ChoiceKind::G2AccentChar, k + 1, 0, G2Accented[k], true);
      }
      for (const GEntry e : state.near_entries) {
        if (e == 0) continue;
        const int x = GEntryIndex(e);
        const ChoiceKind kind = GEntryKind(e);
        const Bitmap& g = kind == ChoiceKind::G0Char          ? G0Font[x]
                          : kind == ChoiceKind::G2SpecialChar ? G2Specials[x]
                                                              : G2Accented[x];
        add(kind, x + 1, 0, g, true);
      }
    }
  }
  return order;
}

Bitmap RandomBitmap(std::mt19937& rng, int density_percent) {
  std::uniform_int_distribution<int> percent(0, 99);
  Bitmap b{};
  for (int r = 0; r < 10; ++r)
    for (int x = 0; x < 8; ++x)
      if (percent(rng) < density_percent) b[r] = static_cast<uint8_t>(b[r] | (0x80 >> x));
  return b;
}

Bitmap RandomlyFlipped(std::mt19937& rng, Bitmap b, int flips) {
  std::uniform_int_distribution<int> row(0, 9), x(0, 7);
  for (int i = 0; i < flips; ++i) b[row(rng)] ^= static_cast<uint8_t>(0x80 >> x(rng));
  return b;
}

TEST(NearMatchProperty, TheChoiceIsTheFirstBestCandidateByAPlainPixelCount) {
  std::mt19937 rng(20261222);
  auto coin = [&](int percent_on) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent_on; };
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int accepted = 0, rejected = 0, inverse_choices = 0, drcs_choices = 0;

  for (int iteration = 0; iteration < 300; ++iteration) {
    SCOPED_TRACE(testing::Message() << "iteration " << iteration);
    ChoiceBench bench;
    Settings& s = bench.settings;
    s.TT = coin(15) ? 1 : 0;
    s.PE = static_cast<uint8_t>(below(30));
    if (coin(30)) s.GTP = std::string("A.e\x82-|\x9C\x00\xB0", 9);
    bench.Start();
    s.GS = coin(85);  // also under double size, which the lists must still honour
    s.OPP = coin(40);
    s.OPR = coin(40);
    s.OI = coin(80);
    s.OPD = coin(90);
    s.ODM = coin(90);
    s.OPM = coin(90);
    s.OSP = coin(85);
    s.GSD = coin(70);
    s.GC = coin(85);
    s.GCP = coin(85);
    DrcsState& state = bench.state;

    // Allocated characters: random shapes, copies and inverses of each
    // other, and standard glyphs, so that ties and inverse matches occur.
    std::vector<Bitmap> shapes;
    for (int set = 0; set < 2; ++set) {
      const int used = set == 1 && s.TT != 0 ? 0 : below(40);  // no set 1 for double size
      for (int j = 0; j < used; ++j) {
        Bitmap g = RandomBitmap(rng, 10 + below(80));
        if (!shapes.empty() && coin(20)) g = shapes[static_cast<std::size_t>(below(static_cast<int>(shapes.size())))];
        if (coin(10)) g = Complement(g);
        if (coin(10)) g = state.glyphs.contiguous_mosaic[static_cast<std::size_t>(below(96))];
        if (coin(10)) g = G0Font[static_cast<std::size_t>(1 + below(94))];
        shapes.push_back(g);
        Allocate(state, set, g);
      }
    }
    // The cell: a few pixels off a candidate, or random.
    Bitmap cell;
    if (!shapes.empty() && coin(50)) {
      cell = shapes[static_cast<std::size_t>(below(static_cast<int>(shapes.size())))];
      if (coin(30)) cell = Complement(cell);
    } else if (coin(50)) {
      cell = coin(50) ? state.glyphs.contiguous_mosaic[static_cast<std::size_t>(below(96))]
                      : G0Font[static_cast<std::size_t>(1 + below(94))];
    } else {
      cell = RandomBitmap(rng, below(100));
    }
    cell = RandomlyFlipped(rng, cell, below(7));
    if (CountLit(cell) == 0 || CountLit(cell) == 80) cell = RandomlyFlipped(rng, kBlankGlyph, 1 + below(5));
    bench.SetCell(cell);
    PrepareCellChoice(s, state);
    if (coin(30)) state.forced_near = true;
    if (coin(20)) state.near_threshold = static_cast<uint16_t>(below(81));
    const int threshold = state.near_threshold;
    const bool forced = state.forced_near;
    const int lit = CountLit(cell);

    // The reference: every candidate in order, skipped when its lit count
    // cannot reach the threshold, scored pixel by pixel.
    const std::vector<Candidate> order = CandidatesInOrder(s, state);
    std::vector<std::optional<int>> scores;
    bool blank_or_full_best = false;
    int best_so_far = 0;
    for (const Candidate& c : order) {
      const int count = CountLit(c.glyph);
      const int reach = 80 - std::abs(count - (c.inverse ? 80 - lit : lit));
      if (!forced && reach < threshold) {
        scores.emplace_back();
        continue;
      }
      const bool plain_only = c.kind == ChoiceKind::Blank || c.kind == ChoiceKind::Full;
      const bool pushed = !plain_only && (s.OPP || (s.OPR && blank_or_full_best));
      const int score = pushed ? Pushed(cell, c.glyph, c.inverse) : Agreeing(cell, c.glyph, c.inverse);
      scores.emplace_back(score);
      if (plain_only && score > best_so_far) {
        best_so_far = score;
        blank_or_full_best = true;
      }
    }
    std::optional<std::size_t> first_best;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (scores[i] && *scores[i] > 0 && (!first_best || *scores[i] > *scores[*first_best])) first_best = i;
    }
    const int best_score = first_best ? *scores[*first_best] : 0;

    const bool result = NearMatch(s, state);
    ASSERT_EQ(result, forced || best_score >= threshold) << "best " << best_score << " threshold " << threshold;
    if (!result) {
      ++rejected;
      EXPECT_EQ(state.choice.number, 0x20);
      EXPECT_EQ(state.choice.quality, 0);
      continue;
    }
    ++accepted;
    ASSERT_TRUE(first_best.has_value());
    const Candidate& expected = order[*first_best];
    EXPECT_EQ(state.choice.kind, expected.kind);
    EXPECT_EQ(state.choice.number, expected.number);
    EXPECT_EQ(state.choice.attributes, expected.attributes);
    EXPECT_FALSE(state.choice.is_new);
    // The announced quality is the candidate's own pixel count, and nothing
    // earlier in the order scores as much.
    EXPECT_EQ(state.choice.quality, best_score);
    for (std::size_t i = 0; i < *first_best; ++i) {
      if (scores[i]) {
        EXPECT_LT(*scores[i], best_score) << "candidate " << i;
      }
    }
    inverse_choices += expected.inverse;
    drcs_choices += expected.kind == ChoiceKind::DrcsG0 || expected.kind == ChoiceKind::DrcsG1;
  }
  // The cases drawn reach every outcome.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(rejected, 20);
  EXPECT_GT(inverse_choices, 5);
  EXPECT_GT(drcs_choices, 30);
}

// The scans built for the processor (the vector scan of eight glyphs at a
// time, where it has AVX-512, and the POPCNT build) and the baseline's scan
// score every list alike, plainly and pushed, forced or not, with inverse
// video, lists of every length (a last group of one to eight glyphs).
TEST(NearSearchBuilds, TheProcessorsBuildsScoreAsTheBaseline) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Bitmap> glyphs(64);
  std::vector<uint8_t> counts(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    for (uint8_t& b : glyphs[i]) b = static_cast<uint8_t>(byte(random) & byte(random));  // sparse and dense alike
    if (i % 2 == 1) glyphs[i] = Complement(glyphs[i]);
    counts[i] = static_cast<uint8_t>(LitPixels(glyphs[i]));
  }
  CandidateList list{glyphs.data(), counts.data(), static_cast<int>(glyphs.size()), kInverse,
                     ChoiceKind::G0Char, 1};
  int differing_winners = 0;
  for (int trial = 0; trial < 400; ++trial) {
    list.n = trial % 5 == 1 ? 1 + trial % 23 : static_cast<int>(glyphs.size());
    Bitmap cell{};
    for (uint8_t& b : cell) b = static_cast<uint8_t>(byte(random));
    if (trial % 3 == 0) cell = glyphs[static_cast<std::size_t>(trial % 64)], cell[trial % 10] ^= 0x11;
    NearScan scan;
    scan.cell = Pack(cell);
    scan.lit = static_cast<uint8_t>(LitPixels(cell));
    scan.threshold = static_cast<uint16_t>(40 + trial % 41);
    scan.forced = trial % 4 == 0;
    scan.inverse_enabled = trial % 5 != 0;
    scan.pushed = trial % 2 == 0;
    NearBest fast, popcount, baseline;
    NearSearch(scan, fast, list, PopcountUse::kInstructionWhereThere);
    NearSearch(scan, popcount, list, PopcountUse::kPopcountOnly);
    NearSearch(scan, baseline, list, PopcountUse::kBaseline);
    for (const NearBest* build : {&fast, &popcount}) {
      ASSERT_EQ(build->number, baseline.number) << "trial " << trial;
      ASSERT_EQ(build->attributes, baseline.attributes) << "trial " << trial;
      ASSERT_EQ(build->score, baseline.score) << "trial " << trial;
      ASSERT_EQ(build->quality, baseline.quality) << "trial " << trial;
    }
    differing_winners += fast.number != 0x20;
  }
  EXPECT_GT(differing_winners, 100);  // the lists were really scanned
}

}  // namespace
}  // namespace miralux
