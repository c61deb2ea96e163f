// The wire of each COM port, from the name MIRALUX_COMn gives it (else
// /dev/ttyS(n-1)): a terminal device, or a network link to a Minitel (see
// link_name.h), and why a COM port has none. A listener on an address other
// than loopback is refused unless MIRALUX_LISTEN_ANY=1, and waits
// MIRALUX_LISTEN_SECONDS (60 unless set; 0 for ever) for its Minitel.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/network_connection.h"
#include "platform/pc_line_backend.h"

namespace miralux::platform {

// The backend of COM n (1 to 4), null when it has none: a device that does
// not exist, a name that cannot be read, a listener that is refused.
std::shared_ptr<LineBackend> MakeComLine(uint8_t com_number);

// Writes on standard error why COM n has no wire: the name's fault, the
// refusal of a listener, or the system's reason for the device.
void WriteComLineReason(uint8_t com_number);

// True when MIRALUX_LISTEN_ANY=1 lets a listener take any address.
bool ListenAnyAllowed();

// The options of a network link taken from the environment (the listening
// time); a wait gives up on a break.
NetworkOptions NetworkOptionsFromEnvironment();

}  // namespace miralux::platform
