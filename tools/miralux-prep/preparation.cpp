#include "miralux-prep/preparation.h"

#include "miralux-prep/grey_light.h"

namespace miralux::prep {

double BackgroundGrey(int level, ToneCurve curve) {
  if (curve == ToneCurve::Minitel) return MinitelGrey(level);
  return LevelLuminance(level);
}

double BackgroundLinear(const PrepOptions& options) {
  return LinearFromEncoded(BackgroundGrey(options.background_level, options.tones) / 255.0);
}

DecodeSize LeastDecodeSize(const PrepOptions& options) {
  constexpr int kOversampling = 2;
  const SampleGrid grid = GridFor(options.mode, ClampWindow(options.window));
  return {kOversampling * grid.pixel_width, kOversampling * grid.pixel_height};
}

PreparedPicture Prepare(const GreyPicture& source, const PrepOptions& options) {
  const SampleGrid grid = GridFor(options.mode, ClampWindow(options.window));
  const Placement placement = PlacePicture(options.fit, source.width, source.height,
                                           grid.pixel_width, grid.pixel_height);
  const std::vector<double> samples =
      AverageOntoGrid(source, placement, grid, BackgroundLinear(options));
  return DrawSamples(samples, grid, options.tones, options.mode);
}

}  // namespace miralux::prep
