#include "videotex/encoder_options.h"

#include <cassert>

namespace miralux {

EncoderOptions EncoderOptionsFromSettings(const Settings& settings) {
  assert(settings.CSI != kNotGiven);
  EncoderOptions options;
  options.CSI = settings.CSI != 0;
  options.OR = settings.OR != 0;
  options.ORX = settings.ORX != 0;
  options.ORC = settings.ORC != 0;
  options.OSG = settings.OSG != 0;
  options.OST = settings.OST != 0;
  options.DC = settings.DC != 0;
  options.ODM = settings.ODM != 0;
  options.roll = false;
  return options;
}

}  // namespace miralux
