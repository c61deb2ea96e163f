// The search shared by the grey and the colour cells: of the eight colours,
// the one or the two, and the split between them, of the least error plus a
// weight for every colour that differs from the one in force, over a table
// of every pixel's distance to every colour (grey levels or colours shown).
#pragma once

#include <algorithm>
#include <limits>

#include "drcs/drcs_records.h"
#include "drcs/grey_cells.h"

namespace miralux {

// `d[i][c]`: the error of pixel i drawn in colour c, for the eight colours.
// One colour (a space on it, or the full block in it, the one that changes
// fewer colours; the space on a tie, black less `black_saving` as a space)
// is tried first and wins ties; then every pair, each pixel to the nearer
// (ties to the lower colour), lit the way that changes fewer colours.
template <typename Cost, typename Distances>
GreySplit SearchSplit(const Distances& d, GreyPair in_force, Cost weight, Cost black_saving) {
  constexpr int kColours = 8;
  GreySplit best;
  Cost best_cost = std::numeric_limits<Cost>::max();  // costs may be below 0 (the black saving)
  for (int l = 0; l < kColours; ++l) {
    const Cost space = (l == in_force.background ? 0 : weight) - (l == kBlack ? black_saving : 0);
    const Cost full = l == in_force.foreground ? 0 : weight;
    Cost cost = std::min(space, full);
    for (int i = 0; i < kCellPixels; ++i) cost += d[i][l];
    if (cost < best_cost) {
      best_cost = cost;
      if (full < space) {
        best.greys = {static_cast<uint8_t>(l), in_force.background};
        best.lit.fill(0xFF);
        best.lit_count = kCellPixels;
      } else {
        best.greys = {in_force.foreground, static_cast<uint8_t>(l)};
        best.lit = Bitmap{};
        best.lit_count = 0;
      }
    }
  }

  int best_a = -1, best_b = -1;
  for (int a = 0; a < kColours; ++a) {
    for (int b = a + 1; b < kColours; ++b) {
      // b lit on a, or a lit on b: the way with fewer changes.
      const int b_lit = (b != in_force.foreground) + (a != in_force.background);
      const int a_lit = (a != in_force.foreground) + (b != in_force.background);
      Cost cost = static_cast<Cost>(std::min(a_lit, b_lit)) * weight;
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
      split.lit[static_cast<std::size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
      ++count;
    }
  }
  split.lit_count = static_cast<uint8_t>(count);
  if (count == 0 || count == kCellPixels) return best;  // one colour after all (cannot be cheaper)
  return split;
}

}  // namespace miralux
