// The names a COM port's wire may be given, wherever a serial port's device
// is named (MIRALUX_COMn, minitel-sim): a terminal device's path, or a
// network link to a Minitel:
//
//   tcp://HOST:PORT             connect to a Minitel or an emulator that listens
//   ws://HOST:PORT/PATH         connect to a WebSocket endpoint (wss://: over TLS)
//   tcp-listen://[ADDR]:PORT    wait for one Minitel to connect
//   ws-listen://[ADDR]:PORT     the same, speaking WebSocket
//
// A WebSocket name ending in `?binary` sends binary frames instead of text
// frames. A listener takes the loopback address when none is given; an
// address is numeric (IPv6 in brackets) or `localhost`, and port 0 asks for
// any free port. ParseLinkName is the one reader of these names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace miralux::platform {

enum class LinkKind : uint8_t {
  kDevice,           // a terminal device (serial port, pseudo-terminal)
  kTcp,              // tcp://
  kWebSocket,        // ws://
  kSecureWebSocket,  // wss://
  kTcpListen,        // tcp-listen://
  kWebSocketListen,  // ws-listen://
};

struct LinkName {
  LinkKind kind = LinkKind::kDevice;
  std::string text;     // the name as given
  std::string device;   // kDevice: the path
  std::string host;     // the host or address (an IPv6 address without brackets)
  uint16_t port = 0;    // 0 for a listener: any free port
  std::string target = "/";  // WebSocket: the request target, without `binary`
  bool binary = false;  // WebSocket: binary frames (`?binary`)
};

// The loopback address a listener takes when none is given.
inline constexpr const char* kDefaultListenAddress = "127.0.0.1";

// Reads a wire's name. A text without "://" is a device path. False, with a
// one-line reason in `error` ("no port in 'tcp://'"), for an unknown scheme,
// a missing host or port, a port outside 1 to 65535 (0 to 65535 for a
// listener), or anything after the port of a TCP name.
bool ParseLinkName(std::string_view text, LinkName& name, std::string& error);

bool IsNetworkLink(const LinkName& name);
bool IsListener(const LinkName& name);
bool IsWebSocketLink(const LinkName& name);

// 127.0.0.0/8, ::1, an IPv4 loopback address mapped into IPv6, or localhost.
bool IsLoopbackAddress(std::string_view host);

// Why a listener's address is refused: empty when it is loopback or when
// `allow_any` (MIRALUX_LISTEN_ANY=1) lets other machines connect.
std::string ListenerRefusal(const LinkName& name, bool allow_any);

// The name of the same link with a listener's actual port (port 0 replaced by
// the one the system gave), as the program tells where it listens.
std::string LinkNameWithPort(const LinkName& name, uint16_t port);

}  // namespace miralux::platform
