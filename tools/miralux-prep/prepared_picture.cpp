#include "miralux-prep/prepared_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "external/pcx_writer.h"
#include "miralux-prep/grey_light.h"
#include "miralux-prep/mosaic_levels.h"
#include "platform/output_file.h"
#include "platform/replacing_file.h"

namespace miralux::prep {
namespace {

PcxPalette256 GreyPalette256() {
  PcxPalette256 palette{};
  for (int v = 0; v < 256; ++v) {
    const auto grey = static_cast<uint8_t>(v);
    palette[static_cast<std::size_t>(v)] = {grey, grey, grey};
  }
  return palette;
}

}  // namespace

PreparedPicture DrawSamples(const std::vector<double>& samples, const SampleGrid& grid,
                            ToneCurve curve, PrepMode mode) {
  PreparedPicture picture;
  picture.width = grid.pixel_width;
  picture.height = grid.pixel_height;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  const int columns = grid.Columns();

  std::vector<double> greys(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) greys[i] = 255.0 * EncodedFromLinear(samples[i]);
  std::vector<uint8_t> values(samples.size());
  if (mode == PrepMode::Semigraphic && curve == ToneCurve::Minitel) {
    const std::vector<uint8_t> levels = ChooseMosaicLevelsNearBest(greys, columns, grid.Rows());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = GreyForLuminance(LevelLuminance(levels[i]));
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = GreyForLuminance(static_cast<uint8_t>(std::clamp(std::floor(greys[i]), 0.0, 255.0)));
    }
  }

  for (int r = 0; r < grid.Rows(); ++r) {
    const auto row = static_cast<std::size_t>(r);
    for (int c = 0; c < columns; ++c) {
      const auto column = static_cast<std::size_t>(c);
      const uint8_t value = values[row * static_cast<std::size_t>(columns) + column];
      const int left = grid.column_edges[column];
      const int width = grid.column_edges[column + 1] - left;
      for (int y = grid.row_edges[row]; y < grid.row_edges[row + 1]; ++y) {
        std::memset(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width + left, value,
                    static_cast<std::size_t>(width));
      }
    }
  }
  return picture;
}

bool WritePreparedPcx(const std::string& path, const PreparedPicture& picture, std::string& error) {
  return WritePictureBytes(path,
                           PcxPictureBytes(static_cast<uint16_t>(picture.width),
                                           static_cast<uint16_t>(picture.height), picture.pixels,
                                           GreyPalette256()),
                           error);
}

bool WritePictureBytes(const std::string& path, const std::string& bytes, std::string& error) {
  int error_number = 0;
  if (platform::WriteOutputFile(path, bytes, error_number)) return true;
  error = (path == platform::kStandardStreamName ? std::string("cannot write the standard output")
                                                 : "cannot write " + path) +
          ": " + platform::ReplacementFailure(error_number);
  return false;
}

}  // namespace miralux::prep
