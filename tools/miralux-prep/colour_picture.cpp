#include "miralux-prep/colour_picture.h"

#include <algorithm>
#include <cmath>

#include "external/pcx_writer.h"
#include "miralux-prep/grey_light.h"
#include "miralux-prep/preparation.h"
#include "miralux-prep/prepared_picture.h"

namespace miralux::prep {
namespace {

constexpr int kChannels = 3;
constexpr uint8_t kTrueColourPlanes = 3;

// One channel of the kept colour as a picture of its own.
GreyPicture Channel(const GreyPicture& source, int channel) {
  GreyPicture plane;
  plane.width = source.width;
  plane.height = source.height;
  plane.linear.resize(static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height));
  for (std::size_t i = 0; i < plane.linear.size(); ++i) {
    plane.linear[i] = source.linear_rgb[kChannels * i + static_cast<std::size_t>(channel)];
  }
  return plane;
}

uint8_t Stored(double linear) {
  return static_cast<uint8_t>(std::clamp(std::lround(255.0 * EncodedFromLinear(std::clamp(linear, 0.0, 1.0))), 0L, 255L));
}

}  // namespace

void KeepColour(const std::vector<uint16_t>& pixels, std::size_t channels, const std::vector<float>& linear_of,
                double background, GreyPicture& picture) {
  const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  picture.linear_rgb.resize(kChannels * count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t* p = &pixels[channels * i];
    const double alpha = channels == 4 ? p[3] / 65535.0 : 1.0;  // coverage, a mix in linear light
    for (std::size_t c = 0; c < kChannels; ++c) {
      picture.linear_rgb[kChannels * i + c] = static_cast<float>(alpha * linear_of[p[c]] + (1 - alpha) * background);
    }
  }
}

ColourPicture PrepareColour(const GreyPicture& source, const PrepOptions& options) {
  const SampleGrid grid = GridFor(options.mode, ClampWindow(options.window));
  const Placement placement = PlacePicture(options.fit, source.width, source.height, grid.pixel_width,
                                           grid.pixel_height);
  const double background = BackgroundLinear(options);
  ColourPicture picture;
  picture.width = grid.pixel_width;
  picture.height = grid.pixel_height;
  picture.rgb.resize(kChannels * static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  const auto columns = static_cast<std::size_t>(grid.Columns());
  for (int channel = 0; channel < kChannels; ++channel) {
    const std::vector<double> samples = AverageOntoGrid(Channel(source, channel), placement, grid, background);
    for (std::size_t r = 0; r < static_cast<std::size_t>(grid.Rows()); ++r) {
      for (std::size_t c = 0; c < columns; ++c) {
        const uint8_t value = Stored(samples[r * columns + c]);
        for (int y = grid.row_edges[r]; y < grid.row_edges[r + 1]; ++y) {
          for (int x = grid.column_edges[c]; x < grid.column_edges[c + 1]; ++x) {
            picture.rgb[kChannels * (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                     static_cast<std::size_t>(x)) +
                        static_cast<std::size_t>(channel)] = value;
          }
        }
      }
    }
  }
  return picture;
}

std::string ColourPcxBytes(const ColourPicture& picture) {
  const auto width = static_cast<uint16_t>(picture.width);
  const auto lines = static_cast<uint16_t>(picture.height);
  std::array<uint8_t, kPcxHeaderSize> header = PcxHeaderBytes(width, lines);
  header[kPcxOffsetPlanes] = kTrueColourPlanes;
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
  PcxOutputBuffer output;
  output.memory = &bytes;
  for (std::size_t y = 0; y < lines; ++y) {
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      PcxRunEncoder run;
      for (std::size_t x = 0; x < width; ++x) {
        EncodePcxPixel(run, output, picture.rgb[kChannels * (y * width + x) + channel]);
      }
      EndPcxRun(run, output);
    }
  }
  FlushPcxOutput(output);
  return bytes;
}

bool WriteColourPcx(const std::string& path, const ColourPicture& picture, std::string& error) {
  return WritePictureBytes(path, ColourPcxBytes(picture), error);
}

}  // namespace miralux::prep
