#include "miralux-prep/tone_map.h"

#include <array>
#include <cstdlib>

#include "picture/pcx_format.h"
#include "semigraphic/mosaic_cell.h"

namespace miralux::prep {
namespace {

// Grey of each colour level on a monochrome Minitel, in percent of white.
constexpr std::array<int, kLevels> kMinitelPercent = {0, 40, 50, 60, 70, 80, 90, 100};

uint8_t ConverterLuminance(int grey) {
  const auto v = static_cast<uint8_t>(grey);
  return PaletteLuminance({v, v, v});
}

}  // namespace

double MinitelGrey(int level) {
  return kMinitelPercent[static_cast<std::size_t>(level)] * 255.0 / 100.0;
}

int LevelStart(int level) { return (255 * level + 7) / 8; }  // the least v with v x 8 / 255 = level

double LevelMiddle(int level) {
  const int last = level + 1 < kLevels ? LevelStart(level + 1) - 1 : 255;
  return (LevelStart(level) + last) / 2.0;
}

uint8_t LevelLuminance(int level) {
  if (level == 0) return 0;
  if (level == kLevels - 1) return 255;
  return static_cast<uint8_t>(LevelMiddle(level));
}

uint8_t GreyForLuminance(uint8_t luminance) {
  // The search over the 256 palette greys, done once for every luminance: a
  // picture asks for it at each of its samples.
  static const std::array<uint8_t, 256> kGreys = [] {
    std::array<uint8_t, 256> greys{};
    for (int wanted = 0; wanted <= 255; ++wanted) {
      const uint8_t level = LevelOf(static_cast<uint8_t>(wanted));
      int best = -1;
      for (int v = 0; v <= 255; ++v) {
        const uint8_t seen = ConverterLuminance(v);
        if (LevelOf(seen) != level) continue;
        if (best < 0 || std::abs(seen - wanted) < std::abs(ConverterLuminance(best) - wanted)) best = v;
      }
      greys[static_cast<std::size_t>(wanted)] = static_cast<uint8_t>(best);
    }
    return greys;
  }();
  return kGreys[luminance];
}

}  // namespace miralux::prep
