#include "drcs/colour_cells.h"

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
  const Distances d = DistancesOf(cell);
  GreySplit best;
  float best_cost = std::numeric_limits<float>::max();

  // One colour: a space on that background, or the full block in that
  // foreground, whichever changes fewer colours (the space on a tie).
  for (int c = 0; c < kColours; ++c) {
    const float space = c == in_force.background ? 0 : weight;
    const float full = c == in_force.foreground ? 0 : weight;
    float cost = std::min(space, full);
    for (int i = 0; i < kCellPixels; ++i) cost += d[i][c];
    if (cost < best_cost) {
      best_cost = cost;
      if (full < space) {
        best.greys = {static_cast<uint8_t>(c), in_force.background};
        best.lit.fill(0xFF);
        best.lit_count = kCellPixels;
      } else {
        best.greys = {in_force.foreground, static_cast<uint8_t>(c)};
        best.lit = Bitmap{};
        best.lit_count = 0;
      }
    }
  }

  int best_a = -1, best_b = -1;
  for (int a = 0; a < kColours; ++a) {
    for (int b = a + 1; b < kColours; ++b) {
      const int b_lit = (b != in_force.foreground) + (a != in_force.background);
      const int a_lit = (a != in_force.foreground) + (b != in_force.background);
      float cost = static_cast<float>(std::min(a_lit, b_lit)) * weight;
      for (int i = 0; i < kCellPixels && cost < best_cost; ++i) cost += std::min(d[i][a], d[i][b]);
      if (cost < best_cost) {
        best_cost = cost;
        best_a = a;
        best_b = b;
      }
    }
  }
  if (best_a < 0) return best;

  const int b_lit = (best_b != in_force.foreground) + (best_a != in_force.background);
  const int a_lit = (best_a != in_force.foreground) + (best_b != in_force.background);
  const bool lit_is_b = b_lit <= a_lit;
  GreySplit split;
  split.greys = {static_cast<uint8_t>(lit_is_b ? best_b : best_a), static_cast<uint8_t>(lit_is_b ? best_a : best_b)};
  int count = 0;
  for (int i = 0; i < kCellPixels; ++i) {
    const bool nearer_b = d[i][best_b] < d[i][best_a];  // ties go to a
    if (nearer_b == lit_is_b) {
      split.lit[static_cast<std::size_t>(i / kCellWidth)] |= static_cast<uint8_t>(0x80 >> (i % kCellWidth));
      ++count;
    }
  }
  split.lit_count = static_cast<uint8_t>(count);
  if (count == 0 || count == kCellPixels) return best;  // one colour after all (cannot be cheaper)
  return split;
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
