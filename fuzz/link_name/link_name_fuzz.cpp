// Fuzz target: the name of a COM port's wire, as MIRALUX_COMn gives it.
// ParseLinkName either refuses it with a reason or reads it into a link
// whose parts hold together: a network link has a host and, but for a
// listener, a port; a WebSocket's request target starts with "/"; the name
// told with its port reads back as the same link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/link_name.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace miralux::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LinkName name;
  std::string error;
  if (!ParseLinkName(text, name, error)) {
    Check(!error.empty());
    return 0;
  }
  if (!IsNetworkLink(name)) {
    Check(name.device == text);
    return 0;
  }
  Check(!name.host.empty());
  Check(IsListener(name) || name.port != 0);
  if (IsWebSocketLink(name)) Check(!name.target.empty() && name.target.front() == '/');
  ListenerRefusal(name, false);
  LinkName again;
  Check(ParseLinkName(LinkNameWithPort(name, name.port), again, error));
  Check(again.kind == name.kind && again.host == name.host && again.port == name.port &&
        again.binary == name.binary && (!IsWebSocketLink(name) || again.target == name.target));
  return 0;
}
