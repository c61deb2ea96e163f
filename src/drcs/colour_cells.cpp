#include "drcs/colour_cells.h"

#include "drcs/split_search.h"

#include <limits>

namespace miralux {
namespace {

constexpr int kColours = 8;
constexpr int kCellWidth = 8;

bool IsLit(const Bitmap& shape, int pixel) { return (shape[pixel / kCellWidth] >> (7 - pixel % kCellWidth) & 1) != 0; }

// The squared distance of every pixel to every colour shown.
using Distances = std::array<std::array<float, kColours>, kCellPixels>;

Distances DistancesOf(const CellColours& cell) {
  Distances d{};
  for (int c = 0; c < kColours; ++c) {
    const LinearRgb shown = ShownColour(static_cast<ColourIndex>(c));
    for (int i = 0; i < kCellPixels; ++i) {
      const LinearRgb& p = cell[static_cast<std::size_t>(i)];
      const float r = p.r - shown.r, g = p.g - shown.g, b = p.b - shown.b;
      d[i][c] = r * r + g * g + b * b;
    }
  }
  return d;
}

// The colour of the least error over the pixels `in` selects, plus the
// weight when it is not `kept`.
template <typename Selected>
uint8_t BestColour(const Distances& d, Selected in, uint8_t kept, float weight) {
  float best_cost = std::numeric_limits<float>::max();
  uint8_t best = kept;
  for (int c = 0; c < kColours; ++c) {
    float cost = c == kept ? 0 : weight;
    for (int i = 0; i < kCellPixels; ++i) {
      if (in(i)) cost += d[i][c];
    }
    if (cost < best_cost) {
      best_cost = cost;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

}  // namespace

GreySplit ChooseColourSplit(const CellColours& cell, GreyPair in_force, float weight) {
  return SearchSplit(DistancesOf(cell), in_force, weight, 0.0f);
}

GreyPair FitColours(const CellColours& cell, const Bitmap& shape, GreyPair in_force, float weight) {
  const Distances d = DistancesOf(cell);
  const int lit = LitPixels(shape);
  const auto all = [](int) { return true; };
  if (lit == 0) return {in_force.foreground, BestColour(d, all, in_force.background, weight)};
  if (lit == kCellPixels) return {BestColour(d, all, in_force.foreground, weight), in_force.background};
  return {BestColour(d, [&](int i) { return IsLit(shape, i); }, in_force.foreground, weight),
          BestColour(d, [&](int i) { return !IsLit(shape, i); }, in_force.background, weight)};
}

float ColourDrawnCost(const CellColours& cell, const Bitmap& shape, GreyPair colours, GreyPair in_force,
                      float weight) {
  const int lit = LitPixels(shape);
  float cost = weight * static_cast<float>((lit != 0 && colours.foreground != in_force.foreground) +
                                           (lit != kCellPixels && colours.background != in_force.background));
  const Distances d = DistancesOf(cell);
  for (int i = 0; i < kCellPixels; ++i) cost += d[i][IsLit(shape, i) ? colours.foreground : colours.background];
  return cost;
}

}  // namespace miralux
