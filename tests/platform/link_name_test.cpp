// The names of a COM port's wire: devices, the network links of each kind,
// the faults of a name with their one-line reasons, and the loopback rule of
// listeners.
#include "platform/link_name.h"

#include <gtest/gtest.h>

namespace miralux::platform {
namespace {

TEST(LinkName, EachKindOfName) {
  // The parts expected from one name. The host comes without its brackets, and the target is "/"
  // when the name gives none.
  struct Case {
    const char* text;
    LinkKind kind;
    const char* host;
    uint16_t port;
    const char* target;
    bool binary;
  };
  const Case cases[] = {
      {"tcp://minitel.local:23", LinkKind::kTcp, "minitel.local", 23, "/", false},
      {"TCP://10.0.0.7:2323/", LinkKind::kTcp, "10.0.0.7", 2323, "/", false},
      {"ws://gw.example:8080", LinkKind::kWebSocket, "gw.example", 8080, "/", false},
      {"ws://gw.example:8080/minitel?binary", LinkKind::kWebSocket, "gw.example", 8080, "/minitel", true},
      {"ws://gw.example:80/m?room=3&binary&x=1", LinkKind::kWebSocket, "gw.example", 80, "/m?room=3&x=1", true},
      {"ws://[::1]:9000/", LinkKind::kWebSocket, "::1", 9000, "/", false},
      {"wss://gw.example:443/tty", LinkKind::kSecureWebSocket, "gw.example", 443, "/tty", false},
      {"tcp-listen://:2323", LinkKind::kTcpListen, "127.0.0.1", 2323, "/", false},
      {"tcp-listen://[::1]:0", LinkKind::kTcpListen, "::1", 0, "/", false},
      {"ws-listen://localhost:8081", LinkKind::kWebSocketListen, "localhost", 8081, "/", false},
      {"ws-listen://0.0.0.0:8081?binary", LinkKind::kWebSocketListen, "0.0.0.0", 8081, "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LinkName name;
    std::string error;
    ASSERT_TRUE(ParseLinkName(c.text, name, error)) << error;
    EXPECT_EQ(name.kind, c.kind);
    EXPECT_EQ(name.host, c.host);
    EXPECT_EQ(name.port, c.port);
    EXPECT_EQ(name.target, c.target);
    EXPECT_EQ(name.binary, c.binary);
    EXPECT_EQ(name.text, c.text);
  }
}

TEST(LinkName, ATextWithoutSchemeIsADevice) {
  // A colon alone does not make a link: "relative/tty:1" has no "://" and stays a device.
  for (const char* text : {"/dev/ttyUSB0", "/dev/pts/3", "COM1", "relative/tty:1"}) {
    LinkName name;
    std::string error;
    ASSERT_TRUE(ParseLinkName(text, name, error));
    EXPECT_EQ(name.kind, LinkKind::kDevice);
    EXPECT_EQ(name.device, text);
    EXPECT_FALSE(IsNetworkLink(name));
  }
}

TEST(LinkName, BadNamesSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"tcp://", "no host and port in 'tcp://'"},
      {"ws://host:99999", "port '99999' out of range in 'ws://host:99999' (1 to 65535)"},
      {"tcp://host:0", "port '0' out of range in 'tcp://host:0' (1 to 65535)"},
      {"tcp://host:23x", "port '23x' out of range in 'tcp://host:23x' (1 to 65535)"},
      {"tcp://host", "no port in 'tcp://host'"},
      {"tcp://host:", "no port in 'tcp://host:'"},
      {"ws://:8080/", "no host in 'ws://:8080/'"},
      {"tcp://[::1:23", "unclosed '[' in 'tcp://[::1:23'"},
      {"tcp://[minitel]:23", "not an IPv6 address in brackets: 'minitel' in 'tcp://[minitel]:23'"},
      {"tcp://::1:23", "port ':1:23' out of range in 'tcp://::1:23' (1 to 65535)"},
      {"wss://gw:7]:80.example:443/", "port '7]:80.example:443' out of range in 'wss://gw:7]:80.example:443/' (1 to 65535)"},
      {"ws://user@gw:80/", "bad host 'user@gw' in 'ws://user@gw:80/'"},
      {"tcp://host:23/page", "nothing may follow the port of a TCP link: 'tcp://host:23/page'"},
      {"telnet://host:23",
       "unknown kind of link 'telnet://' in 'telnet://host:23' (tcp://, ws://, wss://, tcp-listen:// or ws-listen://)"},
      {"tcp-listen://minitel.local:23", "a listening address is numeric or localhost, not 'minitel.local'"},
      {"tcp-listen://:65536", "port '65536' out of range in 'tcp-listen://:65536' (0 to 65535)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LinkName name;
    std::string error;
    EXPECT_FALSE(ParseLinkName(c.text, name, error));
    // Compares the full text, so a change of wording in the parser needs the same change in this
    // table.
    EXPECT_EQ(error, c.error);
  }
}

TEST(LinkName, OnlyLoopbackListenersAreTakenUnlessAnyAddressIsAllowed) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"127.8.9.10", true},     {"::1", true},     {"::ffff:127.0.0.1", true},
      {"localhost", true},  {"LocalHost", true},      {"0.0.0.0", false}, {"::", false},
      {"192.168.1.20", false}, {"::ffff:10.0.0.1", false}, {"128.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(IsLoopbackAddress(c.host), c.loopback);
    LinkName name;
    std::string error;
    const std::string v6 = std::string(c.host).find(':') != std::string::npos ? "[" + std::string(c.host) + "]"
                                                                                : std::string(c.host);
    ASSERT_TRUE(ParseLinkName("tcp-listen://" + v6 + ":2323", name, error)) << error;
    // An empty text means that the listener is accepted; otherwise the text is the reason to show.
    // Passing true lifts the rule for all the hosts here.
    EXPECT_EQ(ListenerRefusal(name, false).empty(), c.loopback);
    EXPECT_EQ(ListenerRefusal(name, true), "");
  }
  LinkName name;
  std::string error;
  ASSERT_TRUE(ParseLinkName("ws-listen://0.0.0.0:8081", name, error));
  EXPECT_EQ(ListenerRefusal(name, false),
            "listening on 0.0.0.0 would let other machines connect; set MIRALUX_LISTEN_ANY=1 to allow it");
}

TEST(LinkName, AListenerIsToldWithItsActualPort) {
  // `port` is the one the listener really got, which differs from the name when the name asks for
  // port 0 and the system picks one.
  struct Case {
    const char* text;
    uint16_t port;
    const char* told;
  };
  // The first two names are written out in full: the default host appears, an IPv6 host has its
  // brackets again, and the target "/" stands before "?binary". The connecting name, given its own
  // port, comes back unchanged.
  const Case cases[] = {
      {"tcp-listen://:0", 40123, "tcp-listen://127.0.0.1:40123"},
      {"ws-listen://[::1]:0?binary", 555, "ws-listen://[::1]:555/?binary"},
      {"ws://gw:80/a?b=1&binary", 80, "ws://gw:80/a?b=1&binary"},
  };
  for (const Case& c : cases) {
    LinkName name;
    std::string error;
    ASSERT_TRUE(ParseLinkName(c.text, name, error));
    EXPECT_EQ(LinkNameWithPort(name, c.port), c.told);
  }
}

}  // namespace
}  // namespace miralux::platform
