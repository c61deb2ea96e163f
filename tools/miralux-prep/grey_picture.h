// A picture reduced to its luminance in linear light (0 black .. 1 white),
// row by row from the top, and its area average onto a sample grid.
#pragma once

#include <cstddef>
#include <vector>

#include "miralux-prep/prep_target.h"

namespace miralux::prep {

struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<float> linear;  // width x height values
  // The picture's own size, upright; more than width x height when it was
  // decoded at a reduced scale.
  int own_width = 0;
  int own_height = 0;
  // Set before reading to keep the colour too: linear red, green and blue
  // of every pixel, width x height x 3 values.
  bool keep_colour = false;
  std::vector<float> linear_rgb;
  float At(int x, int y) const {
    return linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The luminance of every sample of `grid`, row by row: the mean, in linear
// light, of the source pixels the placement puts under the sample, each
// weighted by the area it covers; the part of a sample the picture does not
// cover counts as `background` (linear).
std::vector<double> AverageOntoGrid(const GreyPicture& source, const Placement& placement,
                                    const SampleGrid& grid, double background);

}  // namespace miralux::prep
