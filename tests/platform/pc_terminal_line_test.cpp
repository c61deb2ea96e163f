// The terminal-device line: speeds and character formats asked of Linux, the
// BIOS data area, and characters through a pseudo-terminal whose other side
// the test holds.
#include "platform/pc_terminal_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/pc_bios.h"
#include "platform/pc_uart.h"
#include "pc_test_bench.h"

namespace miralux::platform {
namespace {

using testing::PseudoTerminal;
using testing::ResetBarePc;
using testing::WaitFor;

TEST(TerminalLine, DivisorsBecomeTheNearestStandardSpeed) {
  struct Case {
    uint16_t divisor;
    uint32_t baud;
  };
  const Case cases[] = {
      {96, 1200}, {24, 4800}, {12, 9600}, {1, 115200}, {3, 38400}, {384, 300},
      {5, 19200},  // 23040 baud is nearest to 19200
      {0, 50},     // the chip counts 0 as 65536
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalBaud(c.divisor), c.baud) << c.divisor;
}

TEST(TerminalLine, LineControlBecomesTheCharacterFormat) {
  struct Case {
    uint8_t lcr;
    tcflag_t flags;  // CSIZE, CSTOPB, PARENB, PARODD, CMSPAR
  };
  const Case cases[] = {
      {0x1A, CS7 | PARENB},                   // 7 bits, even parity, 1 stop bit
      {0x03, CS8},                            // 8 bits, no parity
      {0x00, CS5},
      {0x07, CS8 | CSTOPB},
      {0x0A, CS7 | PARENB | PARODD},          // odd parity
      {0x2B, CS8 | PARENB | PARODD | CMSPAR}, // stick parity, mark
      {0x3B, CS8 | PARENB | CMSPAR},          // stick parity, space
      {0x23, CS8},                            // stick bit without parity: nothing
  };
  constexpr tcflag_t kFormatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  for (const Case& c : cases) {
    termios attributes{};
    attributes.c_cflag = CREAD | CLOCAL | kFormatFlags;  // other flags stay, format flags are replaced
    ApplyLineSettings({12, c.lcr}, attributes);
    EXPECT_EQ(attributes.c_cflag & kFormatFlags, c.flags) << std::hex << int{c.lcr};
    EXPECT_EQ(attributes.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    EXPECT_EQ(cfgetospeed(&attributes), B9600);
  }
}

TEST(TerminalLine, ComDevicesComeFromTheEnvironment) {
  setenv("MIRALUX_COM3", "/dev/pts/77", 1);
  EXPECT_EQ(ComDevicePath(3), "/dev/pts/77");
  unsetenv("MIRALUX_COM3");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  ResetBarePc();
}

TEST(TerminalLine, TheBiosListsOnlyPortsWhoseDeviceExists) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave_path().empty());
  ResetBarePc();
  setenv("MIRALUX_COM2", pty.slave_path().c_str(), 1);
  ResetPc();
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses + 0), 0);
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses + 2), 0x2F8);
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses + 4), 0);
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses + 6), 0);
  EXPECT_EQ(In(0x3F8 + kUartIer), 0xFF);  // no controller for COM1
  EXPECT_EQ(In(0x2F8 + kUartIer), 0x00);  // COM2's UART is there
  WriteBiosDataWord(kBiosComAddresses + 2, 0);
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses + 2), 0);
  ResetBarePc();
}

class TerminalLineOnPty : public ::testing::Test {
 protected:
  static constexpr uint16_t kBase = 0x3F8;

  void SetUp() override {
    ASSERT_FALSE(pty_.slave_path().empty());
    ResetBarePc();
    setenv("MIRALUX_COM1", pty_.slave_path().c_str(), 1);
    ResetPc();
  }
  void TearDown() override { ResetBarePc(); }

  std::string ReadMaster(std::size_t count) {
    std::string got;
    char buffer[256];
    while (got.size() < count) {
      pollfd fd{pty_.master(), POLLIN, 0};
      if (poll(&fd, 1, 2000) <= 0) break;
      const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  PseudoTerminal pty_;
};

TEST_F(TerminalLineOnPty, OpensAtFirstProgrammingAndClosesWhenDtrDrops) {
  EXPECT_FALSE(UartDeviceOpen(kBase));
  Out(kBase + kUartLcr, kLcrDlab);
  EXPECT_TRUE(UartDeviceOpen(kBase));
  Out(kBase + kUartData, 24);
  Out(kBase + kUartIer, 0);
  Out(kBase + kUartLcr, 0x03);
  termios attributes{};
  ASSERT_EQ(tcgetattr(pty_.master(), &attributes), 0);
  EXPECT_EQ(cfgetospeed(&attributes), B4800);

  Out(kBase + kUartMcr, kMcrDtr | kMcrRts);
  for (const char c : std::string("line")) {
    ASSERT_TRUE(WaitFor([] { return (In(kBase + kUartLsr) & kLsrTransmitHoldingEmpty) != 0; }));
    Out(kBase + kUartData, static_cast<uint8_t>(c));
  }
  EXPECT_EQ(ReadMaster(4), "line");

  ASSERT_EQ(::write(pty_.master(), "ok", 2), 2);
  std::string received;
  ASSERT_TRUE(WaitFor([&] {
    if ((In(kBase + kUartLsr) & kLsrDataReady) != 0) received += static_cast<char>(In(kBase + kUartData));
    return received.size() == 2;
  }));
  EXPECT_EQ(received, "ok");

  Out(kBase + kUartMcr, 0);
  EXPECT_FALSE(UartDeviceOpen(kBase));
  Out(kBase + kUartIer, 0);  // programming a closed port does not open it again
  EXPECT_FALSE(UartDeviceOpen(kBase));
  Out(kBase + kUartMcr, kMcrDtr);
  EXPECT_TRUE(UartDeviceOpen(kBase));
}

TEST_F(TerminalLineOnPty, ADeviceThatCannotBeOpenedLeavesTheAddressEmpty) {
  setenv("MIRALUX_COM1", "/", 1);  // exists, but is no terminal
  ResetPc();
  EXPECT_EQ(ReadBiosDataWord(kBiosComAddresses), 0x3F8);
  EXPECT_EQ(In(kBase + kUartIir), kIirNothingPending);
  ::testing::internal::CaptureStderr();
  Out(kBase + kUartLcr, 0x03);
  const std::string reason = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reason, "miralux: /: Is a directory\n");
  EXPECT_FALSE(UartDeviceOpen(kBase));
  EXPECT_EQ(In(kBase + kUartIir), 0xFF);
}

TEST_F(TerminalLineOnPty, AHungUpLineSwallowsWhatIsSent) {
  Out(kBase + kUartLcr, 0x03);
  Out(kBase + kUartMcr, kMcrDtr);
  pty_.Close();
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(WaitFor([] { return (In(kBase + kUartLsr) & kLsrTransmitHoldingEmpty) != 0; }));
    Out(kBase + kUartData, 'x');
  }
  EXPECT_TRUE(WaitFor([] { return (In(kBase + kUartLsr) & kLsrTransmitterEmpty) != 0; }));
}

}  // namespace
}  // namespace miralux::platform
