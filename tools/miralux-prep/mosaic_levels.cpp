#include "miralux-prep/mosaic_levels.h"

#include <cmath>
#include <limits>

#include "miralux-prep/tone_map.h"

namespace miralux::prep {
namespace {

constexpr int kBlocksAcross = 2;
constexpr int kBlocksDown = 3;
constexpr int kBlocks = kBlocksAcross * kBlocksDown;
constexpr int kRowStartForeground = kLevels - 1;  // white
constexpr int kRowStartBackground = 0;            // on black

// Colours of a cell that differ from the cell to its left.
int Changes(int a, int b, int left_a, int left_b) {
  if (a == b) return a == left_a || a == left_b ? 0 : 1;
  const bool has_a = a == left_a || a == left_b;
  const bool has_b = b == left_a || b == left_b;
  return (has_a ? 0 : 1) + (has_b ? 0 : 1);
}

}  // namespace

std::vector<uint8_t> ChooseMosaicLevels(const std::vector<double>& greys, int columns, int rows,
                                        double change_weight) {
  std::vector<uint8_t> levels(greys.size(), 0);
  double shown[kLevels];  // the terminal's grey of each level
  for (int level = 0; level < kLevels; ++level) shown[level] = MinitelGrey(level);
  for (int cell_row = 0; cell_row < rows / kBlocksDown; ++cell_row) {
    int left_a = kRowStartForeground;
    int left_b = kRowStartBackground;
    for (int cell = 0; cell < columns / kBlocksAcross; ++cell) {
      double block[kBlocks];
      std::size_t index[kBlocks];
      for (int b = 0; b < kBlocks; ++b) {
        const int y = cell_row * kBlocksDown + b / kBlocksAcross;
        const int x = cell * kBlocksAcross + b % kBlocksAcross;
        index[b] = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
                   static_cast<std::size_t>(x);
        block[b] = greys[index[b]];
      }
      double distance[kBlocks][kLevels];  // from each block to each level's grey
      for (int b = 0; b < kBlocks; ++b) {
        for (int level = 0; level < kLevels; ++level) distance[b][level] = std::fabs(block[b] - shown[level]);
      }
      double best = std::numeric_limits<double>::infinity();
      int best_a = 0, best_b = 0;
      for (int a = 0; a < kLevels; ++a) {
        for (int b = a; b < kLevels; ++b) {
          double cost = change_weight * Changes(a, b, left_a, left_b);
          // The terms are never negative: once the sum reaches the best, the
          // pair cannot win.
          for (int k = 0; k < kBlocks && cost < best; ++k) cost += std::min(distance[k][a], distance[k][b]);
          if (cost < best) {
            best = cost;
            best_a = a;
            best_b = b;
          }
        }
      }
      for (int b = 0; b < kBlocks; ++b) {
        const bool nearer_a = std::fabs(block[b] - shown[best_a]) <= std::fabs(block[b] - shown[best_b]);
        levels[index[b]] = static_cast<uint8_t>(nearer_a ? best_a : best_b);
      }
      left_a = best_a;
      left_b = best_b;
    }
  }
  return levels;
}

double LevelError(const std::vector<double>& greys, const std::vector<uint8_t>& levels) {
  double sum = 0;
  for (std::size_t i = 0; i < greys.size(); ++i) sum += std::fabs(greys[i] - MinitelGrey(levels[i]));
  return sum;
}

std::vector<uint8_t> ChooseMosaicLevelsNearBest(const std::vector<double>& greys, int columns, int rows) {
  std::vector<uint8_t> best = ChooseMosaicLevels(greys, columns, rows, 0.0);
  const double allowed = LevelError(greys, best) * (1 + kErrorAboveBest);
  for (const double weight : kChangeWeights) {
    std::vector<uint8_t> levels = ChooseMosaicLevels(greys, columns, rows, weight);
    if (LevelError(greys, levels) <= allowed) return levels;
  }
  return best;
}

}  // namespace miralux::prep
