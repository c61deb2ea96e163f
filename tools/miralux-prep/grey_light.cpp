#include "miralux-prep/grey_light.h"

#include <algorithm>
#include <cmath>

namespace miralux::prep {
namespace {

// The sRGB curve: a straight piece near black, a 2.4 power above it.
constexpr double kEncodedKnee = 0.04045;
constexpr double kLinearKnee = 0.0031308;
constexpr double kLinearSlope = 12.92;
constexpr double kOffset = 0.055;
constexpr double kExponent = 2.4;

}  // namespace

double LinearFromEncoded(double encoded) {
  encoded = std::clamp(encoded, 0.0, 1.0);
  if (encoded <= kEncodedKnee) return encoded / kLinearSlope;
  return std::pow((encoded + kOffset) / (1.0 + kOffset), kExponent);
}

double EncodedFromLinear(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  if (linear <= kLinearKnee) return linear * kLinearSlope;
  return (1.0 + kOffset) * std::pow(linear, 1.0 / kExponent) - kOffset;
}

double LinearLuminance(double red, double green, double blue) {
  return kRedWeight * red + kGreenWeight * green + kBlueWeight * blue;
}

const std::array<float, 256>& LinearOf8BitSamples() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t v = 0; v < t.size(); ++v) t[v] = static_cast<float>(LinearFromEncoded((v * 257) / 65535.0));
    return t;
  }();
  return table;
}

}  // namespace miralux::prep
