// Area-average resampling (a box filter) in 16.16 fixed point: every sample
// is the mean of the source pixels it covers, each weighted by the covered
// fraction. Vertical averaging pulls picture lines from the reader one at a
// time, forwards only; a line that straddles two sample rows counts in both.
#pragma once

#include <cstdint>
#include <span>

#include "picture/pcx_reader.h"
#include "picture/sampling.h"

namespace miralux {

// Averages the next `step` (16.16) source rows into sampling.averaged_row,
// going on from where the previous call stopped, and turns the spinner.
void AverageSourceRows(PcxReader& reader, Sampling& sampling, int64_t step);

// Averages `source` along the row into `destination`, `step` (16.16) source
// pixels per destination sample, starting at the first source pixel.
void ResampleRow(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t step);

// Semigraphic mode: fills SampleRows 1, 2 and 3 for the next character row
// with the top, middle and bottom vertical steps and the horizontal step.
void SampleCharacterRow(PcxReader& reader, Sampling& sampling);

}  // namespace miralux
