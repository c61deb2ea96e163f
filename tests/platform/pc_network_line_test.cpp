// The network line behind a modelled UART, against Python's socket module
// and websockets package: a character goes as its data bits, the line tells
// the driver that its far end keeps its own speed, an 8-bit code is refused
// in text frames, and a peer that goes away drops the carrier.
#include "platform/pc_network_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc_test_bench.h"
#include "support/network_peer.h"

namespace miralux::platform {
namespace {

using ::miralux::testing::NetworkPeer;
using testing::WaitFor;

constexpr uint16_t kBase = 0x3F8;
constexpr uint8_t kLine = 4;
constexpr uint8_t kCarrierAndDataSetReady = 0xA0;

uint8_t Reg(uint16_t offset) { return In(static_cast<uint16_t>(kBase + offset)); }
void SetReg(uint16_t offset, uint8_t value) { Out(static_cast<uint16_t>(kBase + offset), value); }

class NetworkLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!::miralux::testing::HavePythonWebsockets()) GTEST_SKIP() << "Debian's python3-websockets is not installed";
    testing::ResetBarePc();
  }
  void TearDown() override { testing::ResetBarePc(); }

  // The UART on the link `text`, programmed (which makes the connection).
  void Plug(const std::string& text, const LineSettings& settings) {
    LinkName name;
    std::string error;
    ASSERT_TRUE(ParseLinkName(text, name, error)) << error;
    InstallUart(kBase, kLine, std::make_shared<NetworkLine>(name, NetworkOptions{}));
    testing::ProgramUart(kBase, settings);
    SetReg(kUartMcr, kMcrDtr);
  }

  void Send(const std::string& bytes) {
    for (char byte : bytes) {
      ASSERT_TRUE(WaitFor([] { return (Reg(kUartLsr) & kLsrTransmitHoldingEmpty) != 0; }));
      SetReg(kUartData, static_cast<uint8_t>(byte));
    }
  }

  // Drops DTR once the UART has sent everything: the link closes.
  void HangUp() {
    ASSERT_TRUE(WaitFor([] { return (Reg(kUartLsr) & kLsrTransmitterEmpty) != 0; }));
    SetReg(kUartMcr, 0);
  }
};

TEST_F(NetworkLineTest, ACharacterGoesAsItsDataBits) {
  struct Case {
    const char* what;
    uint8_t line_control;
    std::string arrives;
  };
  const Case cases[] = {
      {"7 data bits, even parity", 0x1A, "\x41\x41\x7F"},  // the parity bit is the line's
      {"8 data bits, no parity", 0x03, "\xC1\x41\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetworkPeer peer({"--listen", "tcp://127.0.0.1:0"});
    Plug("tcp://127.0.0.1:" + std::to_string(peer.port()), {12, c.line_control});
    Send("\xC1\x41\xFF");
    HangUp();
    EXPECT_EQ(peer.Finish(), 0);
    EXPECT_EQ(peer.Received(), c.arrives);
  }
}

TEST_F(NetworkLineTest, TheDriverIsToldWhatTheLineIs) {
  struct Case {
    std::string name;
    bool seven_bit_codes_only;
  };
  const Case cases[] = {
      {"tcp://127.0.0.1:23", false},
      {"ws://127.0.0.1:80/", true},
      {"ws://127.0.0.1:80/?binary", false},
      {"ws-listen://127.0.0.1:0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkName name;
    std::string error;
    ASSERT_TRUE(ParseLinkName(c.name, name, error));
    InstallUart(kBase, kLine, std::make_shared<NetworkLine>(name, NetworkOptions{}));
    const LineTraits traits = LineTraitsAt(kBase);
    EXPECT_TRUE(traits.own_speed) << "the far end's speed is its own";
    EXPECT_EQ(traits.seven_bit_codes_only, c.seven_bit_codes_only);
    EXPECT_EQ(traits.name, c.name);
  }
  RemoveUart(kBase);
  EXPECT_FALSE(LineTraitsAt(kBase).own_speed);
}

TEST_F(NetworkLineTest, AnEightBitCodeIsRefusedInTextFrames) {
  NetworkPeer peer({"--listen", "ws://127.0.0.1:0"});
  Plug("ws://127.0.0.1:" + std::to_string(peer.port()) + "/", {12, 0x03});
  Send("A\xC1");
  EXPECT_TRUE(peer.WaitLine("closed 1003 an 8-bit code cannot go in a text frame (add ?binary to the name)"));
  EXPECT_TRUE(peer.HasLine("frame text 1"));
  EXPECT_TRUE(WaitFor([] { return (Reg(kUartMsr) & kCarrierAndDataSetReady) == 0; }));
}

TEST_F(NetworkLineTest, APeerThatGoesAwayDropsTheCarrierAndWhatFollowsLeavesAtOnce) {
  NetworkPeer peer({"--listen", "tcp://127.0.0.1:0", "--cut-after", "1"});
  Plug("tcp://127.0.0.1:" + std::to_string(peer.port()), {96, 0x1A});  // 1200 baud
  EXPECT_EQ(Reg(kUartMsr) & kCarrierAndDataSetReady, kCarrierAndDataSetReady);
  Send("x");
  EXPECT_TRUE(WaitFor([] { return (Reg(kUartMsr) & kCarrierAndDataSetReady) == 0; }));
  // 120 characters would take a second at 1200 baud on a line that is there.
  const auto start = std::chrono::steady_clock::now();
  Send(std::string(120, 'y'));
  HangUp();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace miralux::platform
