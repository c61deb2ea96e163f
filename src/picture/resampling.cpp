#include "picture/resampling.h"

#include <algorithm>

namespace miralux {
namespace {

constexpr int64_t kFractionMask = kFixedOne - 1;

// The part of `step` to take at `position`: the rest of the current row or
// pixel when the position is inside one, else a whole one at most; never more
// than what the step still lacks.
int64_t NextPiece(int64_t position, int64_t step, int64_t taken) {
  const int64_t fraction = position & kFractionMask;
  int64_t piece = fraction != 0 ? kFixedOne - fraction : std::min(step, kFixedOne);
  if (taken + piece > step) piece = step - taken;
  return piece;
}

}  // namespace

// Sums are 64 bits wide so that a sample may cover any number of source rows
// or columns; the quotient is the same as with 32-bit sums wherever those
// would not overflow.

void AverageSourceRows(PcxReader& reader, Sampling& sampling, int64_t step) {
  platform::DrawSpinner(sampling.spinner);
  step = std::max<int64_t>(step, 1);  // a step takes at least a little of one row

  const auto width = static_cast<std::size_t>(std::max(sampling.source_rect.width, 0));
  sampling.source_line.resize(width, 0);
  sampling.row_accumulators.assign(width, 0);
  sampling.averaged_row.resize(width, 0);
  const std::vector<uint8_t>& line = sampling.source_line;
  std::vector<int64_t>& sums = sampling.row_accumulators;

  int64_t taken = 0;
  do {
    // The row under the position has not been decoded yet.
    if ((sampling.source_position >> 16) == int64_t{sampling.decoded_rows}) {
      ReadSourceLine(reader, sampling);
    }
    const int64_t piece = NextPiece(sampling.source_position, step, taken);
    for (std::size_t k = 0; k < width; ++k) sums[k] += line[k] * piece;
    taken += piece;
    sampling.source_position += piece;
  } while (taken < step);

  for (std::size_t k = 0; k < width; ++k) {
    sampling.averaged_row[k] = static_cast<uint8_t>(sums[k] / taken);
  }
}

void ResampleRow(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t step) {
  if (source.empty()) {
    std::fill(destination.begin(), destination.end(), 0);
    return;
  }
  step = std::max<int64_t>(step, 1);
  const int64_t last = static_cast<int64_t>(source.size()) - 1;
  int64_t position = 0;
  for (uint8_t& sample : destination) {
    int64_t sum = 0;
    int64_t taken = 0;
    do {
      const int64_t piece = NextPiece(position, step, taken);
      sum += source[static_cast<std::size_t>(std::min(position >> 16, last))] * piece;
      taken += piece;
      position += piece;
    } while (taken < step);
    sample = static_cast<uint8_t>(sum / taken);
  }
}

void SampleCharacterRow(PcxReader& reader, Sampling& sampling) {
  const int64_t steps[3] = {sampling.vertical_steps.top, sampling.vertical_steps.middle,
                            sampling.vertical_steps.bottom};
  for (int row = 1; row <= 3; ++row) {
    AverageSourceRows(reader, sampling, steps[row - 1]);
    ResampleRow(sampling.averaged_row, SampleRow(sampling, row), sampling.horizontal_step);
  }
}

}  // namespace miralux
