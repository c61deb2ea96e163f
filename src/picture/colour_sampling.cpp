#include "picture/colour_sampling.h"

#include <algorithm>
#include <cmath>

namespace miralux {
namespace {

// The sRGB curve: a straight piece near black, a 2.4 power above it.
constexpr double kStoredKnee = 0.04045;
constexpr double kLinearKnee = 0.0031308;
constexpr double kKneeSlope = 12.92;
constexpr double kCurveOffset = 0.055;
constexpr double kCurvePower = 2.4;

// The stored value of one sample of the line at `column`, from the plane
// bytes of a picture of `planes` planes of `bits` bits (the first sample in
// the highest bits of a byte).
uint8_t IndexAt(const uint8_t* bytes, std::size_t plane_size, unsigned planes, unsigned bits,
                uint32_t column) {
  const unsigned per_byte = 8 / bits;
  const uint32_t byte = column / per_byte;
  const unsigned shift = 8 - bits * (column % per_byte + 1);
  const unsigned mask = (1u << bits) - 1;
  unsigned index = 0;
  for (unsigned p = 0; p < planes; ++p) {
    index |= ((bytes[p * plane_size + byte] >> shift) & mask) << (p * bits);
  }
  return static_cast<uint8_t>(index);
}

std::vector<ColumnSpan> SpansOf(const Sampling& sampling, std::size_t columns) {
  std::vector<ColumnSpan> spans(sampling.target_width);
  const int64_t step = std::max<int64_t>(sampling.horizontal_step, 1);
  const auto limit = static_cast<int64_t>(columns) * kFixedOne;
  for (std::size_t j = 0; j < spans.size(); ++j) {
    const int64_t start = std::min(static_cast<int64_t>(j) * step, limit - 1);
    const int64_t end = std::min(start + step, limit);
    ColumnSpan& span = spans[j];
    span.first = static_cast<uint32_t>(start / kFixedOne);
    span.last = static_cast<uint32_t>((end - 1) / kFixedOne);
    if (span.first == span.last) {
      span.first_weight = static_cast<float>(end - start) / kFixedOne;
    } else {
      span.first_weight = static_cast<float>((int64_t{span.first} + 1) * kFixedOne - start) / kFixedOne;
      span.last_weight = static_cast<float>(end - int64_t{span.last} * kFixedOne) / kFixedOne;
    }
  }
  return spans;
}

// Sums a line's light into the sample columns; light(x) is the light of
// column x of the source rectangle.
template <typename LightOf>
void SumColumns(const std::vector<ColumnSpan>& spans, int64_t step, LightOf light, std::vector<LinearRgb>& out) {
  const float scale = static_cast<float>(kFixedOne) / static_cast<float>(step);
  for (std::size_t j = 0; j < spans.size(); ++j) {
    const ColumnSpan& span = spans[j];
    Light4 sum;
    const Light4 first = light(span.first);
    for (int k = 0; k < 4; ++k) sum.v[k] = span.first_weight * first.v[k];
    if (span.last != span.first) {
      for (uint32_t x = span.first + 1; x < span.last; ++x) {
        const Light4 p = light(x);
        for (int k = 0; k < 4; ++k) sum.v[k] += p.v[k];
      }
      const Light4 last = light(span.last);
      for (int k = 0; k < 4; ++k) sum.v[k] += span.last_weight * last.v[k];
    }
    out[j] = {sum.v[0] * scale, sum.v[1] * scale, sum.v[2] * scale};
  }
}

// Reads the next picture line and averages it across into colour.resampled.
void ReadResampledLine(PcxReader& reader, Sampling& sampling, ColourSampling& colour) {
  const PcxImage& image = reader.image;
  const SourceRect& rect = sampling.source_rect;
  const auto width = static_cast<std::size_t>(std::max(rect.width, 0));
  colour.resampled.resize(sampling.target_width);
  const bool true_colour = IsTrueColour(image);
  if (sampling.decoded_rows >= static_cast<uint32_t>(std::max(rect.height, 0))) {
    std::fill(colour.resampled.begin(), colour.resampled.end(), true_colour ? LinearRgb{} : colour.palette[0]);
    ++sampling.decoded_rows;
    return;
  }
  if (colour.spans.size() != sampling.target_width) colour.spans = SpansOf(sampling, width);
  // Every plane line whole: the columns kept lie anywhere in it.
  const uint64_t needed = (uint64_t{rect.x} + width) * image.bits_per_pixel;
  const std::size_t plane_size = std::max<std::size_t>(image.bytes_per_line, (needed + 7) / 8);
  colour.plane_bytes.resize(plane_size * image.planes + kDecodeSlack);
  for (std::size_t p = 0; p < image.planes; ++p) {
    DecodePcxBytes(reader.file, reader.decoder, colour.plane_bytes.data() + p * plane_size, plane_size,
                   colour.plane_bytes.size() - p * plane_size);
  }
  const uint8_t* bytes = colour.plane_bytes.data() + rect.x;
  const int64_t step = std::max<int64_t>(sampling.horizontal_step, 1);
  const Light4* palette = colour.palette4.data();
  if (true_colour) {
    const float* linear = colour.channel_light.data();
    const uint8_t* green = bytes + plane_size;
    const uint8_t* blue = green + plane_size;
    SumColumns(colour.spans, step, [&](uint32_t x) { return Light4{{linear[bytes[x]], linear[green[x]], linear[blue[x]], 0}}; },
               colour.resampled);
  } else if (image.planes == 1 && image.bits_per_pixel == 8) {
    SumColumns(colour.spans, step, [&](uint32_t x) { return palette[bytes[x]]; }, colour.resampled);
  } else {
    const uint8_t* all = colour.plane_bytes.data();
    SumColumns(colour.spans, step, [&](uint32_t x) {
      return palette[IndexAt(all, plane_size, image.planes, image.bits_per_pixel, rect.x + x)];
    }, colour.resampled);
  }
  ++sampling.decoded_rows;
}

// One sample row: the next `step` (16.16) source rows averaged down.
void AverageColourRows(PcxReader& reader, Sampling& sampling, ColourSampling& colour, int64_t step,
                       std::vector<LinearRgb>& row) {
  std::vector<double>& sums = colour.row_sums;
  sums.assign(3 * static_cast<std::size_t>(sampling.target_width), 0.0);
  int64_t wanted = std::max<int64_t>(step, 1);
  const int64_t total = wanted;
  while (wanted > 0) {
    if (colour.line_left == 0) {
      ReadResampledLine(reader, sampling, colour);
      colour.line_left = kFixedOne;
    }
    const int64_t taken = std::min(wanted, colour.line_left);
    const auto weight = static_cast<double>(taken);
    for (std::size_t j = 0; j < colour.resampled.size(); ++j) {
      sums[3 * j] += weight * colour.resampled[j].r;
      sums[3 * j + 1] += weight * colour.resampled[j].g;
      sums[3 * j + 2] += weight * colour.resampled[j].b;
    }
    wanted -= taken;
    colour.line_left -= taken;
  }
  row.resize(sampling.target_width);
  const double scale = 1.0 / static_cast<double>(total);
  for (std::size_t j = 0; j < row.size(); ++j) {
    row[j] = {static_cast<float>(sums[3 * j] * scale), static_cast<float>(sums[3 * j + 1] * scale),
              static_cast<float>(sums[3 * j + 2] * scale)};
  }
}

}  // namespace

float LinearFromStored(uint8_t value) {
  const double v = value / 255.0;
  return static_cast<float>(v <= kStoredKnee ? v / kKneeSlope : std::pow((v + kCurveOffset) / (1 + kCurveOffset), kCurvePower));
}

float StoredFromLinear(float light) {
  const double v = light;
  return static_cast<float>(v <= kLinearKnee ? kKneeSlope * v
                                             : (1 + kCurveOffset) * std::pow(v, 1 / kCurvePower) - kCurveOffset);
}

void BeginColourSampling(const PcxReader& reader, int black, int range, ColourSampling& colour) {
  std::array<float, 256> linear{};
  for (int v = 0; v < 256; ++v) {
    const int stretched = std::clamp((v - black) * 255 / std::max(range, 1), 0, 255);
    linear[static_cast<std::size_t>(v)] = LinearFromStored(static_cast<uint8_t>(stretched));
  }
  const PcxImage& image = reader.image;
  colour.channel_light = linear;
  for (std::size_t i = 0; i < colour.palette.size(); ++i) {
    const PaletteEntry& p = image.palette[i];
    colour.palette[i] = {linear[p.red], linear[p.green], linear[p.blue]};
    colour.palette4[i] = {{colour.palette[i].r, colour.palette[i].g, colour.palette[i].b, 0}};
  }
  colour.spans.clear();
  colour.line_left = 0;
}

LinearRgb ShownColour(uint8_t colour) {
  // Grey order to the terminal's code: blue 1 is code 4, red 2 code 1, ...
  constexpr std::array<int, 8> kCode = {0, 4, 1, 5, 2, 6, 3, 7};
  const int code = kCode[colour & 7];
  return {(code & 1) ? 1.0f : 0.0f, (code & 2) ? 1.0f : 0.0f, (code & 4) ? 1.0f : 0.0f};
}

void SampleColourRows(PcxReader& reader, Sampling& sampling, ColourSampling& colour, int count) {
  colour.cell_rows.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::vector<LinearRgb>& row : colour.cell_rows) {
    AverageColourRows(reader, sampling, colour, sampling.vertical_steps.top, row);
  }
}

void SampleColourRow(PcxReader& reader, Sampling& sampling, ColourSampling& colour) {
  const VerticalSteps& steps = sampling.vertical_steps;
  AverageColourRows(reader, sampling, colour, steps.top, colour.rows[0]);
  AverageColourRows(reader, sampling, colour, steps.middle, colour.rows[1]);
  AverageColourRows(reader, sampling, colour, steps.bottom, colour.rows[2]);
}

}  // namespace miralux
