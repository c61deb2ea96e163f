#include "semigraphic/mosaic_cell.h"

#include <algorithm>

namespace miralux {
namespace {

constexpr int kLevels = 8;

int32_t Clamp255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

uint8_t LevelOf(uint8_t luminance) {
  return static_cast<uint8_t>(std::min(luminance * 8 / 255, 7));
}

CellSamples CellLuminance(const CharacterRowSamples& rows, int k, const LuminanceLimits& limits) {
  const uint8_t* const row_of_sample[3] = {rows.top, rows.middle, rows.bottom};
  CellSamples samples{};
  for (int i = 0; i < kCellSamples; ++i) {
    int64_t v = row_of_sample[i / 2][2 * k + (i % 2)];
    v = Clamp255((v - limits.black) * 255 / limits.range);
    // Wide arithmetic: 16384 x 255 x contrast does not fit 32 bits for large contrasts.
    const int64_t lift = (16384 - (v - 127) * (v - 127)) * 255 * limits.contrast / 1638400;
    samples[i] = static_cast<uint8_t>(Clamp255(v + lift));
  }
  return samples;
}

void ReduceToTwoLevels(CellSamples& samples) {
  for (;;) {
    std::array<int, kLevels> count{};
    for (uint8_t s : samples) ++count[LevelOf(s)];
    int present = 0;
    int first_level = -1;  // most samples; between equal counts the higher level
    for (int level = kLevels - 1; level >= 0; --level) {
      if (count[level] == 0) continue;
      ++present;
      if (first_level < 0 || count[level] > count[first_level]) first_level = level;
    }
    if (present >= 3 && present <= 5) {
      uint16_t sum = 0;
      uint16_t n = 0;
      for (uint8_t s : samples) {
        if (LevelOf(s) != first_level) {
          sum = static_cast<uint16_t>(sum + s);
          ++n;
        }
      }
      const auto mean = static_cast<uint8_t>(sum / n);
      for (uint8_t& s : samples) {
        if (LevelOf(s) != first_level) s = mean;
      }
      return;
    }
    if (present != 6) return;
    const auto middle = static_cast<uint8_t>((samples[2] + samples[3]) / 2);
    samples[2] = middle;
    samples[3] = middle;
  }
}

MosaicBlocks MosaicPattern(const CellSamples& samples) {
  MosaicBlocks blocks{0, LevelOf(samples[0]), LevelOf(samples[0])};
  for (int i = 0; i < kCellSamples; ++i) {
    const uint8_t level = LevelOf(samples[i]);
    if (level == blocks.foreground) {
      blocks.pattern = static_cast<uint8_t>(blocks.pattern | (1 << i));
    } else {
      blocks.background = level;
    }
  }
  return blocks;
}

}  // namespace miralux
