#include "drcs/colour_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// Lit pixels in each quarter of a shape.
using RegionCounts = std::array<int, kColourRegions>;

RegionCounts CountRegions(const Bitmap& shape) {
  constexpr unsigned kMask = (1u << kRegionWidth) - 1;
  RegionCounts counts{};
  for (int r = 0; r < kBitmapBytes; ++r) {
    const unsigned row = shape[static_cast<std::size_t>(r)];
    const int first = r / kRegionHeight * kRegionsAcross;
    for (int k = 0; k < kRegionsAcross; ++k) {
      counts[static_cast<std::size_t>(first + k)] += std::popcount(row >> (kCellWidth - (k + 1) * kRegionWidth) & kMask);
    }
  }
  return counts;
}

// The error of a channel drawn with the lit pixels at `lit` (0 or 1) and
// the others at `unlit`, for the four ways, over the quarters.
struct ChannelCosts {
  std::array<std::array<std::array<float, 2>, 2>, kChannels> of{};  // [channel][lit][unlit]
};

// Light as a screen's stored values give it (sRGB), beyond 0..1 as far as
// light may be owed: the toe's line below 0, the curve's tangent above 1.
float Seen(float light) {
  if (light < 0) return -Seen(-light);
  if (light > 1) return 1 + (light - 1) * (1.055f / 2.4f);
  return light <= 0.0031308f ? 12.92f * light : 1.055f * std::pow(light, 1 / 2.4f) - 0.055f;
}

// The seen value of a quarter with k of its pixels lit in a colour's
// channel, the others dark.
const std::array<float, kColourRegionPixels + 1> kSeenShare = [] {
  std::array<float, kColourRegionPixels + 1> seen{};
  for (int k = 0; k <= kColourRegionPixels; ++k) seen[static_cast<std::size_t>(k)] = Seen(static_cast<float>(k) / kRegionPixels);
  return seen;
}();

ChannelCosts CostsOf(const ColourCell& cell, const RegionCounts& lit) {
  ChannelCosts costs;
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int q = 0; q < kColourRegions; ++q) {
      const float p = Channel(cell.seen[static_cast<std::size_t>(q)], ch);
      const int k = lit[static_cast<std::size_t>(q)];
      const auto add = [&](int f, int b, float shown) {
        const float e = p - shown;
        costs.of[ch][f][b] += kRegionPixels * e * e;
      };
      add(0, 0, 0);
      add(1, 1, 1);
      add(1, 0, kSeenShare[static_cast<std::size_t>(k)]);
      add(0, 1, kSeenShare[static_cast<std::size_t>(kColourRegionPixels - k)]);
    }
  }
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
  for (int f = 0; f < kColours; ++f) {
    for (int b = 0; b < kColours; ++b) {
      const float cost = DrawingError(costs, f, b) + Change(f != in_force.foreground, weight) +
                         Change(b != in_force.background, weight);
      if (cost < best.cost) {
        best.cost = cost;
        best.colours = {static_cast<uint8_t>(f), static_cast<uint8_t>(b)};
      }
    }
  }
  return best;
}

// The mix of `from` (unlit) and `to` (lit): each pixel lit where its place
// between the two colours passes its threshold.
GreySplit Mix(const ColourCell& cell, int from, int to) {
  std::array<float, kChannels> step{};
  float length = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    step[ch] = static_cast<float>(kBits.on[to][ch] - kBits.on[from][ch]);
    length += step[ch] * step[ch];
  }
  GreySplit split;
  split.greys = {static_cast<uint8_t>(to), static_cast<uint8_t>(from)};
  int count = 0;
  for (int i = 0; i < kCellPixels; ++i) {
    const LinearRgb& p = cell.pixels[static_cast<std::size_t>(i)];
    float along = 0;
    for (int ch = 0; ch < kChannels; ++ch) along += (Channel(p, ch) - static_cast<float>(kBits.on[from][ch])) * step[ch];
    if (along > ThresholdOf(i) * length) {
      split.lit[static_cast<std::size_t>(i / kCellWidth)] |= static_cast<uint8_t>(0x80 >> (i % kCellWidth));
      ++count;
    }
  }
  split.lit_count = static_cast<uint8_t>(count);
  return split;
}

Bitmap Complement(const Bitmap& shape) {
  Bitmap out;
  for (std::size_t r = 0; r < shape.size(); ++r) out[r] = static_cast<uint8_t>(~shape[r]);
  return out;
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
  }
  for (std::size_t q = 0; q < cell.means.size(); ++q) {
    LinearRgb& m = cell.means[q];
    m = {m.r / kRegionPixels, m.g / kRegionPixels, m.b / kRegionPixels};
    cell.seen[q] = {Seen(m.r), Seen(m.g), Seen(m.b)};
  }
  return cell;
}

GreySplit ChooseColourSplit(const ColourCell& cell, GreyPair in_force, float weight) {
  const ChannelCosts flat = CostsOf(cell, RegionCounts{});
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
  for (int a = 0; a < kColours; ++a) {
    for (int b = a + 1; b < kColours; ++b) {
      // b lit on a, or a lit on b: the way with fewer changes.
      const int b_lit = (b != in_force.foreground) + (a != in_force.background);
      const int a_lit = (a != in_force.foreground) + (b != in_force.background);
      const float changes = static_cast<float>(std::min(a_lit, b_lit)) * weight;
      if (changes >= best_cost) continue;
      GreySplit mix = Mix(cell, a, b);
      if (mix.lit_count == 0 || mix.lit_count == kCellPixels) continue;  // one colour: tried above
      const float cost = changes + DrawingError(CostsOf(cell, CountRegions(mix.lit)), b, a);
      if (cost < best_cost) {
        best_cost = cost;
        if (a_lit < b_lit) {
          mix.lit = Complement(mix.lit);
          mix.lit_count = static_cast<uint8_t>(kCellPixels - mix.lit_count);
          mix.greys = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
        }
        best = mix;
      }
    }
  }
  return best;
}

GreySplit ChooseColourZoneSplit(const ColourCell& cell, uint8_t zone, uint8_t foreground_in_force, float weight) {
  GreySplit best;
  float best_cost = std::numeric_limits<float>::max();
  for (int f = 0; f < kColours; ++f) {
    if (f == zone) continue;
    const float change = Change(f != foreground_in_force, weight);
    if (change >= best_cost) continue;
    const GreySplit mix = Mix(cell, zone, f);
    const float cost = change + DrawingError(CostsOf(cell, CountRegions(mix.lit)), f, zone);
    if (cost < best_cost) {
      best_cost = cost;
      best = mix;
    }
  }
  return best;
}

ColourFit FitColours(const ColourCell& cell, const Bitmap& shape, GreyPair in_force, float weight) {
  return FitTo(CostsOf(cell, CountRegions(shape)), LitPixels(shape), in_force, weight);
}

ColourFit FitZoneColours(const ColourCell& cell, const Bitmap& shape, uint8_t zone, uint8_t foreground_in_force,
                         float weight) {
  const ChannelCosts costs = CostsOf(cell, CountRegions(shape));
  if (LitPixels(shape) == 0) return {{foreground_in_force, zone}, DrawingError(costs, zone, zone)};
  ColourFit best;
  best.cost = std::numeric_limits<float>::max();
  for (int f = 0; f < kColours; ++f) {
    const float cost = DrawingError(costs, f, zone) + Change(f != foreground_in_force, weight);
    if (cost < best.cost) best = {{static_cast<uint8_t>(f), zone}, cost};
  }
  return best;
}

float ColourDrawnCost(const ColourCell& cell, const Bitmap& shape, GreyPair colours, GreyPair in_force,
                      float weight) {
  const int lit = LitPixels(shape);
  float cost = DrawingError(CostsOf(cell, CountRegions(shape)), colours.foreground, colours.background);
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

void StartColourCarry(ColourCarry& carry, int columns) {
  carry.row.assign(static_cast<std::size_t>(std::max(columns, 0)), LinearRgb{});
  carry.next.assign(static_cast<std::size_t>(std::max(columns, 0)), LinearRgb{});
}

void NextColourRow(ColourCarry& carry) {
  std::swap(carry.row, carry.next);
  std::fill(carry.next.begin(), carry.next.end(), LinearRgb{});
}

void CarryColourError(ColourCarry& carry, int column, LinearRgb residual, int propagation) {
  const float share = static_cast<float>(propagation) / 16.0f;
  const auto spread = [&](std::vector<LinearRgb>& row, int c, int sixteenths) {
    if (c < 0 || c >= static_cast<int>(row.size())) return;
    const float w = share * static_cast<float>(sixteenths) / 16.0f;
    LinearRgb& to = row[static_cast<std::size_t>(c)];
    to = {to.r + w * residual.r, to.g + w * residual.g, to.b + w * residual.b};
  };
  spread(carry.row, column + 1, 7);
  spread(carry.next, column - 1, 3);
  spread(carry.next, column, 5);
  spread(carry.next, column + 1, 1);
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
