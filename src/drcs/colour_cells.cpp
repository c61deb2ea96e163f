#include "drcs/colour_cells.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace miralux {
namespace {

constexpr int kColours = 8;
constexpr int kChannels = 3;
constexpr int kCellWidth = 8;
constexpr int kRegionWidth = kColourRegionWidth;
constexpr int kRegionHeight = kColourRegionHeight;
constexpr int kRegionsAcross = kCellWidth / kRegionWidth;
constexpr float kRegionPixels = kColourRegionPixels;

// Pairs of colours whose mix is judged in full, the likeliest by their
// quarters.
constexpr std::size_t kPairsJudgedInFull = 3;

// The light a pixel may be owed beyond what the screen shows: past it, what
// is owed could never be drawn, and would only pile up.
constexpr float kLeast = -0.5f;
constexpr float kMost = 1.5f;

// The order of a pixel's threshold among the 16 of a 4x4 tile: neighbours
// far apart in it, so that a mix of two colours is a fine, even pattern.
constexpr std::array<std::array<int, 4>, 4> kOrderedThreshold = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

float ThresholdOf(int pixel) {
  const int order = kOrderedThreshold[static_cast<std::size_t>(pixel / kCellWidth % 4)]
                                     [static_cast<std::size_t>(pixel % kCellWidth % 4)];
  return (static_cast<float>(order) + 0.5f) / 16.0f;
}

int RegionOf(int pixel) {
  return pixel / kCellWidth / kRegionHeight * kRegionsAcross + pixel % kCellWidth / kRegionWidth;
}

float Channel(const LinearRgb& c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : c.b; }

// Where each pixel stands in the quarter-after-quarter order, and the
// thresholds in that order.
struct QuarterOrder {
  std::array<int, kCellPixels> place{};
  std::array<float, kCellPixels> threshold{};
};

const QuarterOrder kQuarterOrder = [] {
  QuarterOrder order;
  std::array<int, kColourRegions> filled{};
  for (int i = 0; i < kCellPixels; ++i) {
    const int q = RegionOf(i);
    const int place = q * kColourRegionPixels + filled[static_cast<std::size_t>(q)]++;
    order.place[static_cast<std::size_t>(i)] = place;
    order.threshold[static_cast<std::size_t>(place)] = ThresholdOf(i);
  }
  return order;
}();

// Each colour's channels, fully on (1) or off (0).
struct ColourBits {
  std::array<std::array<int, kChannels>, kColours> on{};
};

constexpr ColourBits kBits = [] {
  // Colour index by grey level to the code: bit 0 red, bit 1 green, bit 2 blue.
  constexpr std::array<int, kColours> kCode = {0, 4, 1, 5, 2, 6, 3, 7};
  ColourBits bits;
  for (int c = 0; c < kColours; ++c) {
    for (int ch = 0; ch < kChannels; ++ch) bits.on[c][ch] = kCode[c] >> ch & 1;
  }
  return bits;
}();

// The colour index of every code (bit 0 red, bit 1 green, bit 2 blue).
constexpr std::array<uint8_t, kColours> kColourOfCode = {0, 2, 4, 6, 1, 3, 5, 7};

// Lit pixels in each quarter of a shape.
using RegionCounts = std::array<int, kColourRegions>;

// Lit pixels of every 4-pixel run (a quarter's width in one row).
constexpr std::array<uint8_t, 16> kRunLit = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
static_assert(kRegionWidth == 4, "a quarter's row is one run of kRunLit");

RegionCounts CountRegions(const Bitmap& shape) {
  RegionCounts counts{};
  for (int r = 0; r < kBitmapBytes; ++r) {
    const unsigned row = shape[static_cast<std::size_t>(r)];
    const int first = r / kRegionHeight * kRegionsAcross;
    counts[static_cast<std::size_t>(first)] += kRunLit[row >> 4];
    counts[static_cast<std::size_t>(first + 1)] += kRunLit[row & 0xFu];
  }
  return counts;
}

int TotalLit(const RegionCounts& counts) {
  int total = 0;
  for (const int k : counts) total += k;
  return total;
}

// The error of a channel drawn with the lit pixels at `lit` (0 or 1) and
// the others at `unlit`, for the four ways, over the quarters.
struct ChannelCosts {
  std::array<std::array<std::array<float, 2>, 2>, kChannels> of{};  // [channel][lit][unlit]
};

// The sRGB curve's slope at white.
constexpr float kSlopeAtWhite = 1.055f / 2.4f;

// Light as a screen's stored values give it (sRGB), beyond 0..1 as far as
// light may be owed: the toe's line below 0, the curve's tangent above 1.
float SeenExactly(float light) {
  if (light < 0) return -SeenExactly(-light);
  if (light > 1) return 1 + (light - 1) * kSlopeAtWhite;
  return StoredFromLinear(light);
}

// The same from a table of 0..1 in 4096 steps, read between its entries
// (within 0.0005 of the curve, below what an sRGB value of 8 bits tells).
constexpr int kSeenSteps = 4096;
const std::array<float, kSeenSteps + 1> kSeenTable = [] {
  std::array<float, kSeenSteps + 1> table{};
  for (int i = 0; i <= kSeenSteps; ++i) table[static_cast<std::size_t>(i)] = SeenExactly(static_cast<float>(i) / kSeenSteps);
  return table;
}();

float Seen(float light) {
  if (light < 0 || light > 1) return SeenExactly(light);
  const float at = light * kSeenSteps;
  const int i = std::min(static_cast<int>(at), kSeenSteps - 1);
  const float share = at - static_cast<float>(i);
  return kSeenTable[static_cast<std::size_t>(i)] * (1 - share) + kSeenTable[static_cast<std::size_t>(i) + 1] * share;
}

// The seen value of a quarter with k of its pixels lit in a colour's
// channel, the others dark.
const std::array<float, kColourRegionPixels + 1> kSeenShare = [] {
  std::array<float, kColourRegionPixels + 1> seen{};
  for (int k = 0; k <= kColourRegionPixels; ++k) seen[static_cast<std::size_t>(k)] = SeenExactly(static_cast<float>(k) / kRegionPixels);
  return seen;
}();

// Adds to `costs` the error of areas (quarters or blocks) with lit[q] of
// their pixels lit, from their tables of errors by lit pixels, and sets the
// error of one colour throughout to `flat`.
template <typename Errors, typename Counts>
void AddAreas(ChannelCosts& costs, const Errors& errors, const Counts& lit, const std::array<std::array<float, 2>, 3>& flat) {
  for (int ch = 0; ch < kChannels; ++ch) {
    auto& of = costs.of[ch];
    const auto c = static_cast<std::size_t>(ch);
    for (std::size_t q = 0; q < lit.size(); ++q) {
      const auto& error = errors[c][q];
      const auto k = static_cast<std::size_t>(lit[q]);
      of[1][0] += error[k];
      of[0][1] += error[error.size() - 1 - k];
    }
    of[0][0] = flat[c][0];
    of[1][1] = flat[c][1];
  }
}

ChannelCosts CostsOf(const ColourCell& cell, const RegionCounts& lit) {
  ChannelCosts costs;
  AddAreas(costs, cell.quarter_error, lit, cell.quarters_flat);
  return costs;
}

// Lit pixels in each 2x2 block of a shape, and of every 2-pixel run.
using BlockCounts = std::array<int, kColourBlocks>;
constexpr std::array<uint8_t, 4> kPairLit = {0, 1, 1, 2};
constexpr int kBlocksAcross = kCellWidth / 2;

BlockCounts CountBlocks(const Bitmap& shape) {
  BlockCounts counts{};
  for (int r = 0; r < kBitmapBytes; ++r) {
    const unsigned row = shape[static_cast<std::size_t>(r)];
    const int first = r / 2 * kBlocksAcross;
    for (int k = 0; k < kBlocksAcross; ++k) {
      counts[static_cast<std::size_t>(first + k)] += kPairLit[row >> (kCellWidth - 2 * (k + 1)) & 3u];
    }
  }
  return counts;
}

// The seen value of a block with k of its 4 pixels lit in a channel.
const std::array<float, kColourBlockPixels + 1> kSeenBlockShare = [] {
  std::array<float, kColourBlockPixels + 1> seen{};
  for (int k = 0; k <= kColourBlockPixels; ++k) {
    seen[static_cast<std::size_t>(k)] = SeenExactly(static_cast<float>(k) / kColourBlockPixels);
  }
  return seen;
}();

// The quarters' error and, at kColourDetailWeight, the blocks'.
ChannelCosts FullCostsOf(const ColourCell& cell, const Bitmap& shape) {
  const RegionCounts quarters = CountRegions(shape);
  const int total = TotalLit(quarters);
  if (total == 0 || total == kCellPixels) {
    // One colour: every quarter and every block all dark or all lit.
    ChannelCosts costs;
    for (int ch = 0; ch < kChannels; ++ch) {
      const auto& flat = cell.flat[static_cast<std::size_t>(ch)];
      costs.of[ch] = {{{flat[0], total == 0 ? flat[1] : flat[0]}, {total == 0 ? flat[0] : flat[1], flat[1]}}};
    }
    return costs;
  }
  ChannelCosts costs = CostsOf(cell, quarters);
  AddAreas(costs, cell.block_error, CountBlocks(shape), cell.flat);
  return costs;
}

float DrawingError(const ChannelCosts& costs, int foreground, int background) {
  float error = 0;
  for (int ch = 0; ch < kChannels; ++ch) error += costs.of[ch][kBits.on[foreground][ch]][kBits.on[background][ch]];
  return error;
}

float Change(bool differs, float weight) { return differs ? weight : 0; }

// The best colours for a shape of `lit` pixels in all, whose channel errors
// are `costs`.
ColourFit FitTo(const ChannelCosts& costs, int lit, GreyPair in_force, float weight) {
  ColourFit best;
  best.cost = std::numeric_limits<float>::max();
  if (lit == 0 || lit == kCellPixels) {
    for (int c = 0; c < kColours; ++c) {
      const bool space = lit == 0;
      const float cost =
          DrawingError(costs, c, c) + Change(c != (space ? in_force.background : in_force.foreground), weight);
      if (cost < best.cost) {
        best.cost = cost;
        best.colours = space ? GreyPair{in_force.foreground, static_cast<uint8_t>(c)}
                             : GreyPair{static_cast<uint8_t>(c), in_force.background};
      }
    }
    return best;
  }
  // The error is a sum over the channels, each on or off in either colour:
  // the best pair without changes, the best background for the foreground
  // in force and the best foreground for the background in force are found
  // channel by channel, and with the pair in force they hold the best pair
  // with changes counted.
  int free_f = 0, free_b = 0, b_for_kept = 0, f_for_kept = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    const auto& of = costs.of[ch];
    const int kept_f = kBits.on[in_force.foreground][ch];
    const int kept_b = kBits.on[in_force.background][ch];
    int best_f = 0, best_b = 0;
    for (int f = 0; f < 2; ++f) {
      for (int b = 0; b < 2; ++b) {
        if (of[f][b] < of[best_f][best_b]) best_f = f, best_b = b;
      }
    }
    free_f |= best_f << ch;
    free_b |= best_b << ch;
    b_for_kept |= (of[kept_f][1] < of[kept_f][0] ? 1 : 0) << ch;
    f_for_kept |= (of[1][kept_b] < of[0][kept_b] ? 1 : 0) << ch;
  }
  const std::array<GreyPair, 4> candidates = {
      GreyPair{in_force.foreground, in_force.background},
      GreyPair{in_force.foreground, kColourOfCode[b_for_kept]},
      GreyPair{kColourOfCode[f_for_kept], in_force.background},
      GreyPair{kColourOfCode[free_f], kColourOfCode[free_b]},
  };
  for (const GreyPair& pair : candidates) {
    const float cost = DrawingError(costs, pair.foreground, pair.background) +
                       Change(pair.foreground != in_force.foreground, weight) +
                       Change(pair.background != in_force.background, weight);
    if (cost < best.cost) {
      best.cost = cost;
      best.colours = pair;
    }
  }
  return best;
}

// The line from one colour to another: a pixel's place along it is its
// light times `step` less `start`, from 0 at `from` to `length` at `to`.
struct MixLine {
  std::array<float, kChannels> step{};
  float length = 0;
  float start = 0;
};

MixLine LineOf(int from, int to) {
  MixLine line;
  for (int ch = 0; ch < kChannels; ++ch) {
    line.step[ch] = static_cast<float>(kBits.on[to][ch] - kBits.on[from][ch]);
    line.length += line.step[ch] * line.step[ch];
    line.start += static_cast<float>(kBits.on[from][ch]) * line.step[ch];
  }
  return line;
}

// The mix of `from` (unlit) and `to` (lit): each pixel lit where its place
// between the two colours passes its threshold.
GreySplit Mix(const ColourCell& cell, int from, int to) {
  const MixLine line = LineOf(from, to);
  GreySplit split;
  split.greys = {static_cast<uint8_t>(to), static_cast<uint8_t>(from)};
  int count = 0;
  for (int i = 0; i < kCellPixels; ++i) {
    const LinearRgb& p = cell.pixels[static_cast<std::size_t>(i)];
    const float along = p.r * line.step[0] + p.g * line.step[1] + p.b * line.step[2] - line.start;
    if (along > ThresholdOf(i) * line.length) {
      split.lit[static_cast<std::size_t>(i / kCellWidth)] |= static_cast<uint8_t>(0x80 >> (i % kCellWidth));
      ++count;
    }
  }
  split.lit_count = static_cast<uint8_t>(count);
  return split;
}

// The lit pixels of each quarter in the mix of `from` and `to`, as Mix
// lights them.
RegionCounts MixCounts(const ColourCell& cell, int from, int to) {
  const MixLine line = LineOf(from, to);
  const std::array<float, kChannels>& step = line.step;
  const float length = line.length, start = line.start;
  const float* red = cell.by_quarter[0].data();
  const float* green = cell.by_quarter[1].data();
  const float* blue = cell.by_quarter[2].data();
  const float* threshold = kQuarterOrder.threshold.data();
  RegionCounts counts{};
  for (int q = 0; q < kColourRegions; ++q) {
    int count = 0;
    for (int j = q * kColourRegionPixels; j < (q + 1) * kColourRegionPixels; ++j) {
      const float along = red[j] * step[0] + green[j] * step[1] + blue[j] * step[2] - start;
      count += along > threshold[j] * length ? 1 : 0;
    }
    counts[static_cast<std::size_t>(q)] = count;
  }
  return counts;
}


}  // namespace

ColourCell MakeColourCell(const std::array<LinearRgb, kCellPixels>& pixels) {
  ColourCell cell;
  cell.pixels = pixels;
  for (int i = 0; i < kCellPixels; ++i) {
    LinearRgb& m = cell.means[static_cast<std::size_t>(RegionOf(i))];
    const LinearRgb& p = pixels[static_cast<std::size_t>(i)];
    m.r += p.r;
    m.g += p.g;
    m.b += p.b;
    const auto place = static_cast<std::size_t>(kQuarterOrder.place[static_cast<std::size_t>(i)]);
    cell.by_quarter[0][place] = p.r;
    cell.by_quarter[1][place] = p.g;
    cell.by_quarter[2][place] = p.b;
  }
  for (std::size_t q = 0; q < cell.means.size(); ++q) {
    LinearRgb& m = cell.means[q];
    m = {m.r / kRegionPixels, m.g / kRegionPixels, m.b / kRegionPixels};
    cell.seen[q] = {Seen(m.r), Seen(m.g), Seen(m.b)};
  }
  for (int q = 0; q < kColourBlocks; ++q) {
    LinearRgb m{};
    const int corner = q / kBlocksAcross * 2 * kCellWidth + q % kBlocksAcross * 2;
    for (const int i : {corner, corner + 1, corner + kCellWidth, corner + kCellWidth + 1}) {
      const LinearRgb& p = pixels[static_cast<std::size_t>(i)];
      m = {m.r + p.r, m.g + p.g, m.b + p.b};
    }
    constexpr float kShare = 1.0f / kColourBlockPixels;
    cell.block_seen[static_cast<std::size_t>(q)] = {Seen(m.r * kShare), Seen(m.g * kShare), Seen(m.b * kShare)};
  }
  constexpr float kBlockWeight = kColourDetailWeight * kColourBlockPixels;
  for (int ch = 0; ch < kChannels; ++ch) {
    const auto c = static_cast<std::size_t>(ch);
    for (std::size_t q = 0; q < cell.seen.size(); ++q) {
      const float p = Channel(cell.seen[q], ch);
      for (std::size_t k = 0; k < kSeenShare.size(); ++k) {
        const float e = p - kSeenShare[k];
        cell.quarter_error[c][q][k] = kRegionPixels * e * e;
      }
    }
    for (std::size_t q = 0; q < cell.block_seen.size(); ++q) {
      const float p = Channel(cell.block_seen[q], ch);
      for (std::size_t k = 0; k < kSeenBlockShare.size(); ++k) {
        const float e = p - kSeenBlockShare[k];
        cell.block_error[c][q][k] = kBlockWeight * e * e;
      }
    }
    std::array<float, 2> quarters{}, blocks{};
    for (const auto& error : cell.quarter_error[c]) quarters = {quarters[0] + error[0], quarters[1] + error.back()};
    for (const auto& error : cell.block_error[c]) blocks = {blocks[0] + error[0], blocks[1] + error.back()};
    cell.quarters_flat[c] = quarters;
    cell.flat[c] = {quarters[0] + blocks[0], quarters[1] + blocks[1]};
  }
  return cell;
}

GreySplit ChooseColourSplit(const ColourCell& cell, GreyPair in_force, float weight) {
  // A single colour: the same error quarter by quarter and block by block.
  const ChannelCosts flat = FullCostsOf(cell, Bitmap{});
  GreySplit best;
  float best_cost = std::numeric_limits<float>::max();
  for (int c = 0; c < kColours; ++c) {
    const float space = Change(c != in_force.background, weight);
    const float full = Change(c != in_force.foreground, weight);
    const float cost = std::min(space, full) + DrawingError(flat, c, c);
    if (cost < best_cost) {
      best_cost = cost;
      best = GreySplit{};
      if (full < space) {
        best.greys = {static_cast<uint8_t>(c), in_force.background};
        best.lit.fill(0xFF);
        best.lit_count = kCellPixels;
      } else {
        best.greys = {in_force.foreground, static_cast<uint8_t>(c)};
      }
    }
  }
  // The pairs judged by their quarters, the likeliest judged in full.
  struct Pair {
    int a = -1, b = -1;
    bool a_is_lit = false;
    float changes = 0;
    float cost = std::numeric_limits<float>::max();
  };
  std::array<Pair, kPairsJudgedInFull> likeliest{};
  for (int a = 0; a < kColours; ++a) {
    for (int b = a + 1; b < kColours; ++b) {
      // b lit on a, or a lit on b: the way with fewer changes.
      const int b_lit = (b != in_force.foreground) + (a != in_force.background);
      const int a_lit = (a != in_force.foreground) + (b != in_force.background);
      const float changes = static_cast<float>(std::min(a_lit, b_lit)) * weight;
      // A channel the two colours share shows the same in every pixel:
      // its error is known before the mix is counted.
      float known = changes;
      for (int ch = 0; ch < kChannels; ++ch) {
        const int on = kBits.on[a][ch];
        if (on == kBits.on[b][ch]) known += cell.quarters_flat[static_cast<std::size_t>(ch)][static_cast<std::size_t>(on)];
      }
      if (known >= best_cost || known >= likeliest.back().cost) continue;
      const RegionCounts counts = MixCounts(cell, a, b);
      const int lit = TotalLit(counts);
      if (lit == 0 || lit == kCellPixels) continue;  // one colour: tried above
      const Pair pair{a, b, a_lit < b_lit, changes, changes + DrawingError(CostsOf(cell, counts), b, a)};
      KeepCheapest(likeliest, pair);
    }
  }
  for (const Pair& pair : likeliest) {
    if (pair.a < 0) break;
    GreySplit mix = Mix(cell, pair.a, pair.b);
    const float cost = pair.changes + DrawingError(FullCostsOf(cell, mix.lit), pair.b, pair.a);
    if (cost >= best_cost) continue;
    best_cost = cost;
    if (pair.a_is_lit) {
      mix.lit = Complement(mix.lit);
      mix.lit_count = static_cast<uint8_t>(kCellPixels - mix.lit_count);
      mix.greys = {static_cast<uint8_t>(pair.a), static_cast<uint8_t>(pair.b)};
    }
    best = mix;
  }
  return best;
}

GreySplit ChooseColourZoneSplit(const ColourCell& cell, uint8_t zone, uint8_t foreground_in_force, float weight) {
  float best_cost = std::numeric_limits<float>::max();
  int best = -1;
  for (int f = 0; f < kColours; ++f) {
    if (f == zone) continue;
    const float change = Change(f != foreground_in_force, weight);
    if (change >= best_cost) continue;
    const float cost = change + DrawingError(FullCostsOf(cell, Mix(cell, zone, f).lit), f, zone);
    if (cost < best_cost) {
      best_cost = cost;
      best = f;
    }
  }
  return Mix(cell, zone, best);
}

ColourFit FitColours(const ColourCell& cell, const Bitmap& shape, GreyPair in_force, float weight) {
  return FitTo(FullCostsOf(cell, shape), LitPixels(shape), in_force, weight);
}

ColourFit FitColoursByQuarters(const ColourCell& cell, const Bitmap& shape, GreyPair in_force, float weight) {
  const RegionCounts counts = CountRegions(shape);
  return FitTo(CostsOf(cell, counts), TotalLit(counts), in_force, weight);
}

namespace {

ColourFit FitZoneTo(const ChannelCosts& costs, int lit, uint8_t zone, uint8_t foreground_in_force, float weight) {
  if (lit == 0) return {{foreground_in_force, zone}, DrawingError(costs, zone, zone)};
  ColourFit best;
  best.cost = std::numeric_limits<float>::max();
  for (int f = 0; f < kColours; ++f) {
    const float cost = DrawingError(costs, f, zone) + Change(f != foreground_in_force, weight);
    if (cost < best.cost) best = {{static_cast<uint8_t>(f), zone}, cost};
  }
  return best;
}

}  // namespace

ColourFit FitZoneColours(const ColourCell& cell, const Bitmap& shape, uint8_t zone, uint8_t foreground_in_force,
                         float weight) {
  return FitZoneTo(FullCostsOf(cell, shape), LitPixels(shape), zone, foreground_in_force, weight);
}

ColourFit FitZoneColoursByQuarters(const ColourCell& cell, const Bitmap& shape, uint8_t zone,
                                   uint8_t foreground_in_force, float weight) {
  const RegionCounts counts = CountRegions(shape);
  return FitZoneTo(CostsOf(cell, counts), TotalLit(counts), zone, foreground_in_force, weight);
}

float ColourDrawnCost(const ColourCell& cell, const Bitmap& shape, GreyPair colours, GreyPair in_force,
                      float weight) {
  const int lit = LitPixels(shape);
  float cost = DrawingError(FullCostsOf(cell, shape), colours.foreground, colours.background);
  cost += Change(lit != 0 && colours.foreground != in_force.foreground, weight) +
          Change(lit != kCellPixels && colours.background != in_force.background, weight);
  return cost;
}

LinearRgb ColourResidual(const ColourCell& cell, const Bitmap& shape, GreyPair colours) {
  const float lit = static_cast<float>(LitPixels(shape)) / kCellPixels;
  std::array<float, kChannels> residual{};
  for (int ch = 0; ch < kChannels; ++ch) {
    float wanted = 0;
    for (const LinearRgb& m : cell.means) wanted += Channel(m, ch);
    wanted /= kColourRegions;
    const float shown = lit * static_cast<float>(kBits.on[colours.foreground][ch]) +
                        (1 - lit) * static_cast<float>(kBits.on[colours.background][ch]);
    residual[ch] = wanted - shown;
  }
  return {residual[0], residual[1], residual[2]};
}

void CarryColourError(ColourCarry& carry, int column, LinearRgb residual, int propagation) {
  const float share = static_cast<float>(propagation) / 16.0f;
  SpreadToNeighbours(carry, column, [share, residual](LinearRgb& to, int sixteenths) {
    const float w = share * static_cast<float>(sixteenths) / 16.0f;
    to = {to.r + w * residual.r, to.g + w * residual.g, to.b + w * residual.b};
  });
}

ColourCell BuildColourCell(const std::vector<std::vector<LinearRgb>>& rows, const Settings& settings, int column,
                           const ColourCarry& carry) {
  const int across = settings.RD.x;
  const int base = column * across;
  const int rows_per_sample = kBitmapBytes / settings.RD.y;
  const LinearRgb owed = carry.row[static_cast<std::size_t>(column)];
  std::array<LinearRgb, kCellPixels> pixels{};
  for (int r = 0; r < kBitmapBytes; ++r) {
    const LinearRgb* samples = rows[static_cast<std::size_t>(r / rows_per_sample)].data() + base;
    for (int x = 0; x < kCellWidth; ++x) {
      const LinearRgb& s = samples[x * across / kCellWidth];
      pixels[static_cast<std::size_t>(r * kCellWidth + x)] = {std::clamp(s.r + owed.r, kLeast, kMost),
                                                              std::clamp(s.g + owed.g, kLeast, kMost),
                                                              std::clamp(s.b + owed.b, kLeast, kMost)};
    }
  }
  return MakeColourCell(pixels);
}

}  // namespace miralux
