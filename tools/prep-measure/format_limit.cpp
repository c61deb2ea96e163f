#include "prep-measure/format_limit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "viewer/screen_image.h"

namespace miralux::measure {

ShownGreys DecoderGreys() {
  ShownGreys greys{};
  for (int c = 0; c < 8; ++c) greys[static_cast<std::size_t>(c)] = viewer::GreyOf(static_cast<viewer::Colour>(c));
  return greys;
}

double FormatLimit(const std::vector<double>& blocks, int columns, int rows, const ShownGreys& greys) {
  // Worked out here on its own, every pair of every cell tried, so that the
  // measure never shares a fault with what it measures.
  double total = 0;
  for (int top = 0; top + 3 <= rows; top += 3) {
    for (int left = 0; left + 2 <= columns; left += 2) {
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t a = 0; a < greys.size(); ++a) {
        for (std::size_t b = a; b < greys.size(); ++b) {
          double error = 0;
          for (int y = top; y < top + 3; ++y) {
            for (int x = left; x < left + 2; ++x) {
              const double grey = blocks[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
                                         static_cast<std::size_t>(x)];
              error += std::min(std::fabs(grey - greys[a]), std::fabs(grey - greys[b]));
            }
          }
          best = std::min(best, error);
        }
      }
      total += best;
    }
  }
  return blocks.empty() ? 0.0 : total / static_cast<double>(blocks.size());
}

double AboveLimit(double error, double limit) { return limit > 0 ? error / limit - 1.0 : 0.0; }

}  // namespace miralux::measure
