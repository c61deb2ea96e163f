// A network link against an independent far end: Python's socket module for
// TCP and the websockets package for WebSocket, each way round (the program
// connecting, the program listening), with TLS on a self-signed certificate,
// the subprotocol, pings, a listener nobody connects to, a peer that goes
// away and a refusal.
#include "platform/network_connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "support/network_peer.h"
#include "support/run_program.h"

namespace miralux::platform {
namespace {

using testing::FreeLoopbackPort;
using testing::NetworkPeer;

const std::string kProbe("\x1B\x39\x70", 3);
// Its length tells the tests below how many bytes to wait for.
const std::string kReply("\x1B\x3A\x71\x44", 4);  // the peer's answer

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a bad name
// the test goes on with whatever the parser left, and the failure is already recorded.
LinkName Name(const std::string& text) {
  LinkName name;
  std::string error;
  EXPECT_TRUE(ParseLinkName(text, name, error)) << error;
  return name;
}

// What came, waited for until `count` bytes are there.
std::string ReceiveAtLeast(NetworkConnection& connection, std::size_t count) {
  // May return more than `count` bytes, since whatever has arrived is taken, or fewer when the ten
  // seconds run out. The caller's comparison then shows what is missing.
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{connection.ReadyFd(), POLLIN, 0};
    // The result is ignored on purpose. Receive is tried in each round, after a timeout too, so
    // the wait never depends on the descriptor alone and the deadline is looked at about every 50
    // ms.
    poll(&entry, 1, 50);
    connection.DrainReady();
    char chunk[256];
    got.append(chunk, connection.Receive(chunk, sizeof chunk));
  }
  return got;
}

class NetworkConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running. It applies to the whole fixture, including
    // the tests that start no peer.
    if (!testing::HavePythonWebsockets()) GTEST_SKIP() << "Debian's python3-websockets is not installed";
  }
};

TEST_F(NetworkConnectionTest, EachKindOfLinkCarriesBytesBothWays) {
  struct Case {
    const char* what;
    bool peer_listens;
    std::string peer_url;  // the peer's --listen or --connect; {port}: the program's listening port
    std::string our_name;  // {port}: the peer's listening port, or the program's
    const char* frames;    // the kind of frame the peer sees, "" for TCP
  };
  // A side that can report its port listens on port 0: the peer does, and its real port is then
  // put into the program's name. When the program listens, both sides need the number beforehand,
  // so a free one is chosen first.
  const Case cases[] = {
      {"tcp://", true, "tcp://127.0.0.1:0", "tcp://127.0.0.1:{port}", ""},
      {"ws://, text frames", true, "ws://127.0.0.1:0", "ws://127.0.0.1:{port}/minitel", "text"},
      {"ws://?binary", true, "ws://127.0.0.1:0", "ws://127.0.0.1:{port}/minitel?binary", "binary"},
      {"tcp-listen://", false, "tcp://127.0.0.1:{port}", "tcp-listen://127.0.0.1:{port}", ""},
      {"ws-listen://", false, "ws://127.0.0.1:{port}/", "ws-listen://127.0.0.1:{port}", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t our_port = FreeLoopbackPort();
    auto with_port = [](std::string text, uint16_t port) {
      const std::size_t at = text.find("{port}");
      if (at != std::string::npos) text.replace(at, 6, std::to_string(port));
      return text;
    };
    // Built before the connection because, when the peer listens, its port goes into the name that
    // the connection is made from.
    NetworkPeer peer({c.peer_listens ? "--listen" : "--connect", with_port(c.peer_url, our_port)});
    NetworkConnection connection(Name(with_port(c.our_name, c.peer_listens ? peer.port() : our_port)), {});
    std::string error;
    ASSERT_TRUE(connection.Open(error)) << error;
    // The length is given because a plain C string would end at the first zero byte. Two zeros and
    // the three bytes of the probe make five, which is the 5 in the frame line checked below.
    connection.Send(std::string("\0\0", 2) + kProbe);
    EXPECT_EQ(ReceiveAtLeast(connection, kReply.size()), kReply);
    // Closed straight after sending: the four bytes must still reach the peer, which the check of
    // what it received proves.
    connection.Send("page");
    connection.Close();
    EXPECT_EQ(peer.Finish(), 0);
    EXPECT_EQ(peer.Received(), std::string("\0\0", 2) + kProbe + "page");
    if (*c.frames != '\0') {
      // TCP has no frames, so these lines are looked for in the WebSocket cases only. Close code
      // 1000 is the normal end in the WebSocket protocol.
      EXPECT_TRUE(peer.HasLine(std::string("frame ") + c.frames + " 5"));
      EXPECT_TRUE(peer.HasLine("closed 1000 ")) << "a WebSocket ends with its closing handshake";
    }
  }
}

TEST_F(NetworkConnectionTest, TheTtySubprotocolIsTakenWhenTheOtherSideWantsIt) {
  // Both roles are tried with and without the subprotocol. Without it the connection must still
  // open, only with none agreed, which Python prints as None.
  for (bool tty : {true, false}) {
    SCOPED_TRACE(tty ? "asked for" : "not asked for");
    const std::string expected = tty ? "subprotocol tty" : "subprotocol None";
    std::vector<std::string> args = {"--listen", "ws://127.0.0.1:0"};
    if (tty) args.push_back("--tty");
    {
      NetworkPeer server(args);  // the program connects: it offers tty, the server picks it or not
      NetworkConnection connection(Name("ws://127.0.0.1:" + std::to_string(server.port()) + "/"), {});
      std::string error;
      ASSERT_TRUE(connection.Open(error)) << error;
      EXPECT_TRUE(server.WaitLine(expected));
    }
    const uint16_t port = FreeLoopbackPort();
    std::vector<std::string> client_args = {"--connect", "ws://127.0.0.1:" + std::to_string(port) + "/"};
    if (tty) client_args.push_back("--tty");
    NetworkPeer client(client_args);  // the program listens: it answers tty when the client offers it
    NetworkConnection connection(Name("ws-listen://127.0.0.1:" + std::to_string(port)), {});
    std::string error;
    ASSERT_TRUE(connection.Open(error)) << error;
    EXPECT_TRUE(client.WaitLine(expected));
  }
}

TEST_F(NetworkConnectionTest, PingsAreAnsweredAndSent) {
  NetworkPeer peer({"--listen", "ws://127.0.0.1:0", "--ping"});
  NetworkOptions options;
  // Short enough for a ping to go out while the test waits for it.
  options.ping_interval = std::chrono::milliseconds(200);
  NetworkConnection connection(Name("ws://127.0.0.1:" + std::to_string(peer.port()) + "/"), options);
  std::string error;
  ASSERT_TRUE(connection.Open(error)) << error;
  // Nothing calls the connection while the peer's output is awaited, so it has to answer and send
  // pings by itself.
  EXPECT_TRUE(peer.WaitLine("pong")) << "the peer's ping was not answered";
  EXPECT_TRUE(peer.WaitLine("ping")) << "no ping came from the program";
}

TEST_F(NetworkConnectionTest, SecureWebSocketsCheckTheCertificate) {
  testing::ScratchDir files;
  // The certificate is its own issuer, so it is trusted only when the store holds it. The
  // alternative name is localhost, which is why the link below says localhost and not 127.0.0.1.
  // With -nodes the key has no passphrase to ask for.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                              " -addext subjectAltName=DNS:localhost -keyout " + files.File("key.pem") +
                              " -out " + files.File("cert.pem") + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate here";
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "unknown certificate");
    NetworkPeer peer({"--listen", "wss://localhost:0", "--cert", files.File("cert.pem"), "--key",
                      files.File("key.pem"), "--seconds", "5"});
    // OpenSSL's default store is the file SSL_CERT_FILE names.
    if (trusted) {
      // Set before the connection is opened, as the certificate is checked during Open.
      setenv("SSL_CERT_FILE", files.File("cert.pem").c_str(), 1);
    } else {
      // A file that does not exist adds no certificate to the store, so the same server must now
      // be refused.
      setenv("SSL_CERT_FILE", "/nonexistent/no-certificates.pem", 1);
    }
    NetworkConnection connection(Name("wss://localhost:" + std::to_string(peer.port()) + "/tty"), {});
    std::string error;
    EXPECT_EQ(connection.Open(error), trusted) << error;
    unsetenv("SSL_CERT_FILE");
    if (trusted) {
      connection.Send(kProbe);
      EXPECT_EQ(ReceiveAtLeast(connection, kReply.size()), kReply);
    } else {
      // Searches for a part of the message, so the words around it are free to vary.
      EXPECT_NE(error.find("TLS: certificate verify failed"), std::string::npos) << error;
    }
  }
}

TEST_F(NetworkConnectionTest, WaitsThatCannotSucceedEndWithTheirReason) {
  struct Case {
    const char* what;
    std::string name;
    // Only the start of the message: what follows, such as the resolver's own words, can differ
    // between systems.
    std::string error;
  };
  // The first case listens on this port and the second expects nobody there. That works because
  // the connection is local to the loop body and is gone before the next case begins.
  const uint16_t port = FreeLoopbackPort();
  const Case cases[] = {
      {"a listener nobody connects to", "tcp-listen://127.0.0.1:" + std::to_string(port),
       "nobody connected within 300 ms"},
      {"nobody listening", "tcp://127.0.0.1:" + std::to_string(port), "Connection refused"},
      {"a name nobody knows", "ws://no-such-host.invalid:80/", "cannot find no-such-host.invalid: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetworkOptions options;
    options.listen_time = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    NetworkConnection connection(Name(c.name), options);
    std::string error;
    EXPECT_FALSE(connection.Open(error));
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    // A wide bound: it catches a wait that hangs, not a slow one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  }
}

TEST_F(NetworkConnectionTest, AWaitIsGivenUpWhenAskedTo) {
  NetworkOptions options;
  options.listen_time = std::chrono::milliseconds(0);  // for ever, but for the give-up
  const auto start = std::chrono::steady_clock::now();
  // Captures the start by value and turns true after 200 ms. With no time limit on listening, this
  // is the only thing that ends the wait.
  options.give_up = [start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); };
  NetworkConnection connection(Name("ws-listen://127.0.0.1:0"), options);
  std::string error;
  EXPECT_FALSE(connection.Open(error));
  EXPECT_EQ(error, "the wait was interrupted");
}

TEST_F(NetworkConnectionTest, APeerThatGoesAwayIsSeen) {
  NetworkPeer peer({"--listen", "tcp://127.0.0.1:0", "--cut-after", "3"});
  NetworkConnection connection(Name("tcp://127.0.0.1:" + std::to_string(peer.port())), {});
  std::string error;
  ASSERT_TRUE(connection.Open(error)) << error;
  // Six bytes, more than the three after which the peer is told to cut, so the cut is sure to be
  // reached.
  connection.Send("abcdef");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for the state and not for data: the loop takes no bytes and ends once the loss is
  // noticed, or after ten seconds, when the check below fails.
  while (!connection.PeerGone() && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{connection.ReadyFd(), POLLIN, 0};
    poll(&entry, 1, 50);
    connection.DrainReady();
  }
  EXPECT_TRUE(connection.PeerGone());
  EXPECT_EQ(connection.PeerGoneReason(), "the peer closed the connection");
  connection.Send("dropped");  // nothing to send it to
  // Bytes sent after the loss are dropped, not queued. If they stayed counted, a caller waiting
  // for the count to reach zero would never finish.
  EXPECT_EQ(connection.Unsent(), 0u);
}

TEST_F(NetworkConnectionTest, ARefusalTellsAWebSocketPeerWhy) {
  NetworkPeer peer({"--listen", "ws://127.0.0.1:0"});
  NetworkConnection connection(Name("ws://127.0.0.1:" + std::to_string(peer.port()) + "/"), {});
  std::string error;
  ASSERT_TRUE(connection.Open(error)) << error;
  // The reason travels in the closing frame, after code 1003, which means data of a kind that is
  // not accepted.
  connection.Refuse("no 8-bit codes in text frames");
  EXPECT_TRUE(peer.WaitLine("closed 1003 no 8-bit codes in text frames"));
  // After its own refusal the connection counts the peer as gone, just as when the peer leaves.
  EXPECT_TRUE(connection.PeerGone());
}

}  // namespace
}  // namespace miralux::platform
