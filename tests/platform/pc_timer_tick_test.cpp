/*
 * Runs the modelled PC on virtual time and checks where a pause lands: on the next timer tick when
 * nothing is on the serial lines, or earlier, at the moment a character has fully arrived or left.
 * SetUp installs the tick on a bare PC, so each test begins at tick 1 and can count from there.
 */
#include "platform/pc_timer_tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "pc_test_bench.h"
#include "platform/machine_clock.h"
#include "platform/pc_scripted_peer.h"

namespace miralux::platform {
namespace {

constexpr uint16_t kCom1 = 0x3F8;

// 1200 baud, 7 data bits, even parity, one stop bit.
constexpr LineSettings k1200Even7{96, 0x1A};

double Milliseconds(MachineClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class VirtualTicks : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetBarePc();
    InstallTimerTick();
  }
  void TearDown() override {
    RemoveTimerTick();
    testing::ResetBarePc();
  }
  // Constructed before SetUp and destroyed after TearDown, so the PC is built and rebuilt on
  // virtual time too.
  const testing::VirtualTimeScope virtual_time_;
};

TEST_F(VirtualTicks, WithNothingOnTheLinesAPauseGoesToTheNextTick) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadTimerTick(), 1);
  const MachineTime installed = MachineNow();
  PauseBetweenPolls();
  EXPECT_EQ(ReadTimerTick(), 2);
  // Tick 2 starts 65536 / 1193182 s (54.925 ms) after the install.
  EXPECT_NEAR(Milliseconds(MachineNow() - installed), 54.925, 0.001);
  // From tick 2, 18 pauses of one tick each lead to tick 20, about 1043.6 ms after the install.
  for (int i = 0; i < 18; ++i) PauseBetweenPolls();
  EXPECT_EQ(ReadTimerTick(), 20);
  // A second of virtual time, without sleeping through it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(VirtualTicks, APauseStopsWhereACharacterReachesTheUart) {
  auto peer = std::make_shared<ScriptedPeer>(k1200Even7);
  InstallUart(kCom1, 4, peer);
  testing::ProgramUart(kCom1, k1200Even7);
  const MachineTime sent = MachineNow();
  peer->Send("A", std::chrono::milliseconds(10));
  EXPECT_EQ(In(kCom1 + kUartLsr) & kLsrDataReady, 0);
  PauseBetweenPolls();
  // 10 ms, then one character of 10 bits at 1200 baud: within the first tick.
  EXPECT_EQ(In(kCom1 + kUartLsr) & kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(In(kCom1 + kUartData), 'A');
  // The 10 bits take 8.333 ms, so the pause ends at 18.333 ms, short of the tick at 54.925 ms.
  EXPECT_NEAR(Milliseconds(MachineNow() - sent), 10 + 10 / 1.2, 0.01);
  EXPECT_EQ(ReadTimerTick(), 1);
  PauseBetweenPolls();
  EXPECT_EQ(ReadTimerTick(), 2);
}

TEST_F(VirtualTicks, TheUartShiftsOutOnVirtualTime) {
  auto peer = std::make_shared<ScriptedPeer>(k1200Even7);
  InstallUart(kCom1, 4, peer);
  testing::ProgramUart(kCom1, k1200Even7);
  Out(kCom1 + kUartData, 'X');
  Out(kCom1 + kUartData, 'Y');
  EXPECT_EQ(peer->HeardValues(), "");
  // This pause ends when 'X' is out, after 8.333 ms. 'Y' then takes over the shift register, so
  // the transmitter is not yet empty.
  PauseBetweenPolls();
  EXPECT_EQ(peer->HeardValues(), "X");
  EXPECT_EQ(In(kCom1 + kUartLsr) & kLsrTransmitterEmpty, 0);
  PauseBetweenPolls();
  EXPECT_EQ(peer->HeardValues(), "XY");
  EXPECT_EQ(In(kCom1 + kUartLsr) & kLsrTransmitterEmpty, kLsrTransmitterEmpty);
  EXPECT_EQ(ReadTimerTick(), 1);  // two characters: 16.7 ms
}

}  // namespace
}  // namespace miralux::platform
