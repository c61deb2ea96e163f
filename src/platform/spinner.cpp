#include "platform/spinner.h"

#include <string>

#include "platform/console.h"

namespace miralux::platform {

namespace {
constexpr char kBackspace = 0x08;
}  // namespace

void DrawSpinner(Spinner& spinner) {
  const std::string step{kBackspace, kSpinnerChars[spinner.position % 4]};
  ConsoleWrite(step);
  spinner.position = static_cast<uint8_t>((spinner.position + 1) % 4);
}

}  // namespace miralux::platform
