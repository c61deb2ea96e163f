#include "drcs/grey_cells.h"

#include "drcs/split_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace miralux {
namespace {

constexpr int kLevels = static_cast<int>(kTerminalGreysTwice.size());
constexpr int kCellWidth = 8;

bool IsLit(const Bitmap& shape, int pixel) { return (shape[pixel / kCellWidth] >> (7 - pixel % kCellWidth) & 1) != 0; }

// The distance of every pixel to every terminal grey, twice the 0..255 scale.
using Distances = std::array<std::array<int, kLevels>, kCellPixels>;

Distances DistancesOf(const CellGreys& cell) {
  Distances d{};
  for (int i = 0; i < kCellPixels; ++i) {
    const int twice = 2 * cell[static_cast<std::size_t>(i)];
    for (int l = 0; l < kLevels; ++l) d[i][l] = std::abs(twice - kTerminalGreysTwice[l]);
  }
  return d;
}

// The grey of the least error over the pixels `in` selects, plus the weight
// when it is not `kept`, less `black_saving_twice` for black.
template <typename Selected>
uint8_t BestGrey(const Distances& d, Selected in, uint8_t kept, int weight_twice, int black_saving_twice = 0) {
  int best_cost = 0;
  uint8_t best = kept;
  for (int l = 0; l < kLevels; ++l) {
    int cost = (l == kept ? 0 : weight_twice) - (l == kBlack ? black_saving_twice : 0);
    for (int i = 0; i < kCellPixels; ++i) {
      if (in(i)) cost += d[i][l];
    }
    if (l == 0 || cost < best_cost) {
      best_cost = cost;
      best = static_cast<uint8_t>(l);
    }
  }
  return best;
}

}  // namespace

GreyPair ColoursInForce(CellAttributes current) {
  return {attr::Foreground(current), attr::Background(current)};
}

GreySplit ChooseGreySplit(const CellGreys& cell, GreyPair in_force, int weight, int blank_saving) {
  return SearchSplit(DistancesOf(cell), in_force, 2 * weight, 2 * blank_saving);
}

GreySplit ChooseZoneSplit(const CellGreys& cell, uint8_t zone, uint8_t foreground_in_force, int weight) {
  const Distances d = DistancesOf(cell);
  int best_cost = std::numeric_limits<int>::max();
  int best = -1;
  for (int f = 0; f < kLevels; ++f) {
    if (f == zone) continue;
    int cost = f == foreground_in_force ? 0 : 2 * weight;
    for (int i = 0; i < kCellPixels && cost < best_cost; ++i) cost += std::min(d[i][f], d[i][zone]);
    if (cost < best_cost) {
      best_cost = cost;
      best = f;
    }
  }
  GreySplit split;
  split.greys = {static_cast<uint8_t>(best), zone};
  int count = 0;
  for (int i = 0; i < kCellPixels; ++i) {
    if (d[i][best] < d[i][zone]) {  // ties stay in the zone's grey
      split.lit[static_cast<std::size_t>(i / kCellWidth)] |= static_cast<uint8_t>(0x80 >> (i % kCellWidth));
      ++count;
    }
  }
  split.lit_count = static_cast<uint8_t>(count);
  return split;
}

GreyPair FitGreys(const CellGreys& cell, const Bitmap& shape, GreyPair in_force, int weight, int blank_saving) {
  const Distances d = DistancesOf(cell);
  const int weight_twice = 2 * weight;
  const int lit = LitPixels(shape);
  const auto all = [](int) { return true; };
  if (lit == 0) return {in_force.foreground, BestGrey(d, all, in_force.background, weight_twice, 2 * blank_saving)};
  if (lit == kCellPixels) return {BestGrey(d, all, in_force.foreground, weight_twice), in_force.background};
  const uint8_t fg = BestGrey(d, [&](int i) { return IsLit(shape, i); }, in_force.foreground, weight_twice);
  const uint8_t bg = BestGrey(d, [&](int i) { return !IsLit(shape, i); }, in_force.background, weight_twice);
  return {fg, bg};
}

int DrawnCostTwice(const CellGreys& cell, const Bitmap& shape, GreyPair greys, GreyPair in_force, int weight,
                   int blank_saving) {
  const int lit = LitPixels(shape);
  int cost = 2 * weight * ((lit != 0 && greys.foreground != in_force.foreground) +
                           (lit != kCellPixels && greys.background != in_force.background));
  if (lit == 0 && greys.background == kBlack) cost -= 2 * blank_saving;
  for (int i = 0; i < kCellPixels; ++i) {
    cost += std::abs(2 * cell[static_cast<std::size_t>(i)] -
                     kTerminalGreysTwice[IsLit(shape, i) ? greys.foreground : greys.background]);
  }
  return cost;
}

int ResidualTwice(const CellGreys& cell, const Bitmap& shape, GreyPair greys) {
  int sum = 0;
  for (int i = 0; i < kCellPixels; ++i) {
    sum += 2 * cell[static_cast<std::size_t>(i)] - kTerminalGreysTwice[IsLit(shape, i) ? greys.foreground : greys.background];
  }
  return sum;
}

void CarryGreyError(GreyCarry& carry, int column, int residual_twice, int propagation) {
  // The mean error of a pixel, in 1/256 of a grey, times the propagation:
  // residual_twice / 160 x 256 x propagation / 16, and sixteenths of it below.
  const int64_t share = int64_t{residual_twice} * propagation * 256 / (2 * kCellPixels * 16);
  SpreadToNeighbours(carry, column, [share](int32_t& entry, int sixteenths) {
    entry += static_cast<int32_t>(share * sixteenths / 16);
  });
}

CellGreys BuildGreyCell(const Sampling& sampling, const Settings& settings, int column, const GreyCarry& carry) {
  const int across = settings.RD.x;
  const int base = column * across;
  const int rows_per_sample = kBitmapBytes / settings.RD.y;
  const int32_t offset = carry.row[static_cast<std::size_t>(column)] / 256;
  CellGreys cell{};
  for (int r = 0; r < kBitmapBytes; ++r) {
    const uint8_t* samples = sampling.sample_rows[static_cast<std::size_t>(r / rows_per_sample)].data() + base;
    for (int x = 0; x < kCellWidth; ++x) {
      cell[static_cast<std::size_t>(r * kCellWidth + x)] =
          static_cast<uint8_t>(std::clamp<int32_t>(samples[x * across / 8] + offset, 0, 255));
    }
  }
  return cell;
}

}  // namespace miralux
