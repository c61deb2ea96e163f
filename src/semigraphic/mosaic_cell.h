// One semigraphic cell: six luminance samples (2 columns by 3 rows of blocks)
// reduced to at most two grey levels and a 6-bit block pattern.
#pragma once

#include <array>
#include <cstdint>

namespace miralux {

constexpr int kCellSamples = 6;

// The adjusted luminances of a cell: 0 top left, 1 top right, 2 middle left,
// 3 middle right, 4 bottom left, 5 bottom right.
using CellSamples = std::array<uint8_t, kCellSamples>;

// Grey level 0..7 of a luminance 0..255 (224..255 give 7). A level is
// directly a Minitel colour index.
uint8_t LevelOf(uint8_t luminance);

// The three sample rows of a character row, TargetWidth bytes each.
struct CharacterRowSamples {
  const uint8_t* top;
  const uint8_t* middle;
  const uint8_t* bottom;
};

// The luminance correction of the L setting, in luminance units.
struct LuminanceLimits {
  int32_t black;        // black limit 0..255
  int32_t range;        // white minus black, never 0
  int32_t contrast;     // L's third value
};

// Samples of cell column k: the black limit and range stretch each sample to
// 0..255, then the contrast term lifts mid-greys.
CellSamples CellLuminance(const CharacterRowSamples& rows, int k, const LuminanceLimits& limits);

// Leaves at most two grey levels among the samples.
void ReduceToTwoLevels(CellSamples& samples);

struct MosaicBlocks {
  uint8_t pattern;     // bit i set: block i shows the foreground
  uint8_t foreground;  // level of sample 0
  uint8_t background;  // the other level (equal to the foreground when there is none)
};

MosaicBlocks MosaicPattern(const CellSamples& samples);

}  // namespace miralux
