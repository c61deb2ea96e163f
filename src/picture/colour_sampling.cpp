#include "picture/colour_sampling.h"

#include <algorithm>
#include <cmath>

namespace miralux {
namespace {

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

void ReadColourLine(PcxReader& reader, Sampling& sampling, ColourSampling& colour) {
  const PcxImage& image = reader.image;
  const SourceRect& rect = sampling.source_rect;
  const auto width = static_cast<std::size_t>(std::max(rect.width, 0));
  colour.line.resize(width);
  const bool true_colour = IsTrueColour(image);
  if (sampling.decoded_rows >= static_cast<uint32_t>(std::max(rect.height, 0))) {
    std::fill(colour.line.begin(), colour.line.end(), true_colour ? LinearRgb{} : colour.palette[0]);
    ++sampling.decoded_rows;
    return;
  }
  // Every plane line whole: the columns kept lie anywhere in it.
  const uint64_t needed = (uint64_t{rect.x} + width) * image.bits_per_pixel;
  const std::size_t plane_size = std::max<std::size_t>(image.bytes_per_line, (needed + 7) / 8);
  colour.plane_bytes.resize(plane_size * image.planes + kDecodeSlack);
  for (std::size_t p = 0; p < image.planes; ++p) {
    DecodePcxBytes(reader.file, reader.decoder, colour.plane_bytes.data() + p * plane_size, plane_size,
                   colour.plane_bytes.size() - p * plane_size);
  }
  const uint8_t* bytes = colour.plane_bytes.data();
  if (true_colour) {
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t x = rect.x + i;
      colour.line[i] = {colour.palette[bytes[x]].r, colour.palette[bytes[plane_size + x]].g,
                        colour.palette[bytes[2 * plane_size + x]].b};
    }
  } else {
    for (std::size_t i = 0; i < width; ++i) {
      colour.line[i] = colour.palette[IndexAt(bytes, plane_size, image.planes, image.bits_per_pixel,
                                              static_cast<uint32_t>(rect.x + i))];
    }
  }
  ++sampling.decoded_rows;
}

// The line averaged across: sample j covers source columns j * step to
// (j + 1) * step (16.16), each column weighted by the part it covers.
void ResampleColourLine(const Sampling& sampling, ColourSampling& colour) {
  colour.resampled.assign(sampling.target_width, LinearRgb{});
  const int64_t step = std::max<int64_t>(sampling.horizontal_step, 1);
  const auto columns = static_cast<int64_t>(colour.line.size());
  for (std::size_t j = 0; j < colour.resampled.size(); ++j) {
    const int64_t start = static_cast<int64_t>(j) * step;
    const int64_t end = start + step;
    double r = 0, g = 0, b = 0;
    for (int64_t c = start / kFixedOne; c * kFixedOne < end && c < columns; ++c) {
      const int64_t from = std::max(start, c * kFixedOne);
      const int64_t to = std::min(end, (c + 1) * kFixedOne);
      const double weight = static_cast<double>(to - from);
      const LinearRgb& p = colour.line[static_cast<std::size_t>(c)];
      r += weight * p.r;
      g += weight * p.g;
      b += weight * p.b;
    }
    const double scale = 1.0 / static_cast<double>(step);
    colour.resampled[j] = {static_cast<float>(r * scale), static_cast<float>(g * scale),
                           static_cast<float>(b * scale)};
  }
}

// One sample row: the next `step` (16.16) source rows averaged down.
void AverageColourRows(PcxReader& reader, Sampling& sampling, ColourSampling& colour, int64_t step,
                       std::vector<LinearRgb>& row) {
  std::vector<double> sums(3 * static_cast<std::size_t>(sampling.target_width), 0.0);
  int64_t wanted = std::max<int64_t>(step, 1);
  const int64_t total = wanted;
  while (wanted > 0) {
    if (colour.line_left == 0) {
      ReadColourLine(reader, sampling, colour);
      ResampleColourLine(sampling, colour);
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
  return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

void BeginColourSampling(const PcxReader& reader, int black, int range, ColourSampling& colour) {
  std::array<float, 256> linear{};
  for (int v = 0; v < 256; ++v) {
    const int stretched = std::clamp((v - black) * 255 / std::max(range, 1), 0, 255);
    linear[static_cast<std::size_t>(v)] = LinearFromStored(static_cast<uint8_t>(stretched));
  }
  const PcxImage& image = reader.image;
  for (std::size_t i = 0; i < colour.palette.size(); ++i) {
    if (IsTrueColour(image)) {
      colour.palette[i] = {linear[i], linear[i], linear[i]};  // each plane's value on its own channel
    } else {
      const PaletteEntry& p = image.palette[i];
      colour.palette[i] = {linear[p.red], linear[p.green], linear[p.blue]};
    }
  }
  colour.line_left = 0;
}

void SampleColourRow(PcxReader& reader, Sampling& sampling, ColourSampling& colour) {
  const VerticalSteps& steps = sampling.vertical_steps;
  AverageColourRows(reader, sampling, colour, steps.top, colour.rows[0]);
  AverageColourRows(reader, sampling, colour, steps.middle, colour.rows[1]);
  AverageColourRows(reader, sampling, colour, steps.bottom, colour.rows[2]);
}

}  // namespace miralux
