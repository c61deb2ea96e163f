// Grey from colour the way light adds up: the sRGB transfer curve between the
// 0..255 values a picture stores and linear light (0..1), and the luminance
// of a colour as the weighted sum of its linear red, green and blue.
#pragma once

#include <array>

namespace miralux::prep {

// Luminance weights of the sRGB (ITU-R BT.709) primaries, on linear light.
inline constexpr double kRedWeight = 0.2126;
inline constexpr double kGreenWeight = 0.7152;
inline constexpr double kBlueWeight = 0.0722;

// A stored value (0..1 of full scale) as linear light, and back.
double LinearFromEncoded(double encoded);
double EncodedFromLinear(double linear);

// The linear light of each 8-bit sample value, worked out (once) as for its
// 16-bit form v x 257, as ImageMagick widens it.
const std::array<float, 256>& LinearOf8BitSamples();

// Luminance (linear, 0..1) of a colour given in linear light.
double LinearLuminance(double red, double green, double blue);

}  // namespace miralux::prep
