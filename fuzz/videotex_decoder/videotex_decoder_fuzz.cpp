// Fuzz target: a videotex page from any source, as the viewer plays it: the
// bytes go one by one into a Minitel as after power-up, photos (JPEG data)
// included, and the stream ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "viewer/videotex_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace miralux::viewer;
  static const auto terminal = std::make_unique<MinitelTerminal>();
  ResetTerminal(*terminal);
  Feed(*terminal, std::string_view(reinterpret_cast<const char*>(data), size));
  EndOfStream(*terminal);
  return 0;
}
