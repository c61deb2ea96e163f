#include "viewer/page_playing.h"

namespace miralux::viewer {

uint64_t BytesShownAfter(int64_t time_ms, int32_t speed) {
  return static_cast<uint64_t>(time_ms * speed / kBitsPerCharacter / 1000);
}

std::unique_ptr<MinitelTerminal> PlayPage(std::string_view page) {
  auto terminal = std::make_unique<MinitelTerminal>();  // too large for the stack
  Feed(*terminal, page);
  EndOfStream(*terminal);
  return terminal;
}

}  // namespace miralux::viewer
