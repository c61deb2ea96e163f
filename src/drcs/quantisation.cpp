#include "drcs/quantisation.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "picture/resampling.h"

namespace miralux {
namespace {

constexpr int kWhite6 = 63;  // the top of the 6-bit luminance scale

// Which of the three vertical steps sample row k (1..11) takes. Without TP
// the three are the same single step.
enum class StepOf : uint8_t { Top, Middle, Bottom };
constexpr StepOf kStepOfRow[12] = {StepOf::Top,    StepOf::Top,    StepOf::Top,    StepOf::Top,
                                   StepOf::Middle, StepOf::Middle, StepOf::Middle, StepOf::Bottom,
                                   StepOf::Bottom, StepOf::Bottom, StepOf::Bottom, StepOf::Top};

int64_t StepForRow(const VerticalSteps& steps, int k) {
  switch (kStepOfRow[k]) {
    case StepOf::Top: return steps.top;
    case StepOf::Middle: return steps.middle;
    case StepOf::Bottom: return steps.bottom;
  }
  return steps.middle;
}

// The high byte of the 16-bit two's-complement value x as a signed byte:
// the floor of x / 256.
constexpr int Hi8(int x) { return static_cast<int16_t>(x) >> 8; }

// An 8-bit wrapping addition into a sample: the error may take a sample
// outside 0..63, and the byte wraps on purpose.
inline void AddWrapping(uint8_t& sample, int share) { sample = static_cast<uint8_t>(sample + share); }

inline int Signed(uint8_t sample) { return static_cast<int8_t>(sample); }

}  // namespace

void FillRowLines(PcxReader& reader, Sampling& sampling, const Settings& settings, LuminanceScale scale) {
  // The adjustment of every luminance, worked out once for the text row.
  const AdjustedGreys table = AdjustedGreyTable(settings, sampling);
  const int last = settings.RD.y + 1;
  int k = 1;
  if (sampling.decoded_rows != 0) {
    std::swap(SampleRow(sampling, 1), SampleRow(sampling, last));  // the read-ahead row comes first
    k = 2;
  }
  for (; k <= last; ++k) {
    AverageSourceRows(reader, sampling, StepForRow(sampling.vertical_steps, k));
    std::vector<uint8_t>& row = SampleRow(sampling, k);
    ResampleRow(sampling.averaged_row, row, sampling.horizontal_step);
    ApplyAdjustedGreys(row, table, scale);
  }
}

AdjustedGreys AdjustedGreyTable(const Settings& settings, const Sampling& sampling) {
  const int32_t black = settings.L.black;
  const int32_t range = sampling.limit_range;
  // 64 bits: d x 255 x contrast exceeds 32 bits for contrasts beyond +-514.
  const int64_t contrast = settings.L.contrast;
  constexpr int64_t kContrastDivisor = 1638400;
  AdjustedGreys table{};
  for (int v = 0; v < 256; ++v) {
    int32_t a = std::clamp((v - black) * 255 / range, 0, 255);
    const int32_t d = 16384 - (a * a + 16129 - 254 * a);  // 16384 - (a - 127)^2
    a = static_cast<int32_t>(std::clamp<int64_t>(a + d * 255 * contrast / kContrastDivisor, 0, 255));
    table[static_cast<std::size_t>(v)] = static_cast<uint8_t>(a);
  }
  return table;
}

void AdjustLuminance(std::span<uint8_t> row, const Settings& settings, const Sampling& sampling) {
  ApplyAdjustedGreys(row, AdjustedGreyTable(settings, sampling), kSixBitLuminance);
}

void ApplyAdjustedGreys(std::span<uint8_t> row, const AdjustedGreys& table, LuminanceScale scale) {
  const int shift = scale == kSixBitLuminance ? 2 : 0;
  for (uint8_t& v : row) v = static_cast<uint8_t>(table[v] >> shift);
}

void QuantiseRows(Sampling& sampling, const Settings& settings, bool first_row) {
  const int width = sampling.target_width;
  const int limit = settings.BW.limit;
  const int p = settings.BW.propagation;

  if (first_row) {
    uint8_t* row = SampleRow(sampling, 1).data();
    for (int i = 0; i < width - 1; ++i) {
      int v = Signed(row[i]);
      if (v > limit) v -= kWhite6;
      AddWrapping(row[i + 1], Hi8(7 * p * v));
    }
  }
  for (int k = 1; k <= settings.RD.y; ++k) {
    uint8_t* cur = SampleRow(sampling, k).data();
    uint8_t* next = SampleRow(sampling, k + 1).data();
    for (int i = 0; i < width; ++i) {
      int v = Signed(cur[i]);
      if (v > limit) {
        cur[i] = 1;
        v -= kWhite6;
      } else {
        cur[i] = 0;
      }
      const int e = static_cast<int16_t>(p * v);
      if (i < width - 1) {
        AddWrapping(cur[i + 1], Hi8(7 * e));
        AddWrapping(next[i + 1], Hi8(e));
      }
      AddWrapping(next[i], Hi8(5 * e));
      if (i > 0) AddWrapping(next[i - 1], Hi8(3 * e));
    }
  }
}

void BuildCell(const Sampling& sampling, const Settings& settings, DrcsState& state) {
  const int across = settings.RD.x;
  const int base = state.column * across;
  const int rows_per_sample = kBitmapBytes / settings.RD.y;
  Cell& cell = state.cell;
  int lit = 0;
  for (int r = 0; r < kBitmapBytes; ++r) {
    const uint8_t* samples = sampling.sample_rows[static_cast<std::size_t>(r / rows_per_sample)].data() + base;
    unsigned byte = 0;
    for (int x = 0; x < 8; ++x) byte = byte << 1 | samples[x * across / 8];
    cell.bits[r] = static_cast<uint8_t>(byte);
    lit += std::popcount(byte);
  }
  cell.lit = static_cast<uint8_t>(lit);
}

}  // namespace miralux
