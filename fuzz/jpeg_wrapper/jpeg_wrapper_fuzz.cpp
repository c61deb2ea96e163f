// Fuzz target: the JPEG file an external converter left, as the photo mode's
// last step wraps it into videotex codes. The file goes through WrapPhoto
// (its segment parser and the wrapping of every byte), in a test run that
// saves nothing and with no link, once with the filter of /JFF on and once
// with it off.
#include <cstddef>
#include <cstdint>

#include "../fuzz_support.h"
#include "external/photo_mode.h"
#include "link/minitel_link.h"
#include "platform/console.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  miralux::fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace miralux;
  fuzzing::WriteScratchFile("FUZZ.JPG", data, size);
  platform::ConsoleCapture console;
  for (const uint8_t filter : {uint8_t{1}, uint8_t{0}}) {
    Settings settings;
    SetStartValues(settings);
    settings.mode = ConversionMode::Photo;
    settings.RL = 1;
    settings.T = 1;
    settings.JFF = filter;
    settings.OutputBase = "FUZZ";
    ClampPhotoWindow(settings);
    MinitelLink link;
    WrapPhoto(settings, link, "FUZZ", "FUZZ.JPG");
  }
  return 0;
}
