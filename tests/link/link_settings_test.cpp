// The check of the C setting, the speed table and the tick counter.
#include "link/link_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/minitel_link.h"
#include "link/speed_table.h"
#include "link/tick_counter.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/pc_bios.h"
#include "platform/pc_test_bench.h"

namespace miralux {
namespace {

class LinkSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::ResetBarePc();
    // A BIOS that found COM1, COM2 and COM4.
    platform::WriteBiosDataWord(0, 0x3F8);
    platform::WriteBiosDataWord(2, 0x2F8);
    platform::WriteBiosDataWord(6, 0x2E8);
  }
  void TearDown() override { platform::testing::ResetBarePc(); }

  Settings settings_;
  platform::ConsoleCapture console_;
};

TEST_F(LinkSettingsTest, NoLinkIsAlwaysFine) {
  EXPECT_TRUE(ValidateLinkSettings(settings_));
  EXPECT_EQ(settings_.C.base, 0);
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(LinkSettingsTest, BaseAndLineComeFromTheBiosAndThePortsDefaults) {
  struct Case {
    uint8_t port;
    uint16_t base;
    uint8_t irq;
  };
  const Case cases[] = {{1, 0x3F8, 4}, {2, 0x2F8, 3}, {4, 0x2E8, 3}};
  for (const Case& c : cases) {
    settings_.C = {};
    settings_.C.port = c.port;
    EXPECT_TRUE(ValidateLinkSettings(settings_)) << int{c.port};
    EXPECT_EQ(settings_.C.base, c.base) << int{c.port};
    EXPECT_EQ(settings_.C.irq, c.irq) << int{c.port};
  }
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(LinkSettingsTest, GivenBaseAndLineAreKept) {
  settings_.C.port = 3;  // the BIOS has no COM3: the given address is used
  settings_.C.base = 0x3E8;
  settings_.C.irq = 15;
  EXPECT_TRUE(ValidateLinkSettings(settings_));
  EXPECT_EQ(settings_.C.base, 0x3E8);
  EXPECT_EQ(settings_.C.irq, 15);
}

TEST_F(LinkSettingsTest, RefusedSettingsSayWhy) {
  struct Case {
    uint8_t port;
    uint16_t base;
    uint8_t irq;
    const char* message;
  };
  const Case cases[] = {
      {5, 0, 0, "Numéro de COM incorrecte\n"},
      {3, 0, 0, "Pas de carte série\n"},  // the BIOS found no COM3
      {1, 0, 16, "Irq invalide\n"},
  };
  for (const Case& c : cases) {
    console_.Clear();
    settings_.C = {};
    settings_.C.port = c.port;
    settings_.C.base = c.base;
    settings_.C.irq = c.irq;
    EXPECT_FALSE(ValidateLinkSettings(settings_));
    EXPECT_EQ(console_.Text(), c.message);
  }
}

TEST(SpeedTable, DivisorsCodesRatesAndReplyTimeOuts) {
  struct Case {
    uint8_t index;
    uint32_t baud;
    uint8_t code;
    uint16_t rate;           // characters per second
    uint16_t reply_timeout;  // ticks per reply byte
  };
  const Case cases[] = {
      {kSpeed1200, 1200, 0x64, 120, 4},
      {kSpeed4800, 4800, 0x76, 480, 3},
      {kSpeed9600, 9600, 0x7F, 960, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaudOf(c.index), c.baud);
    EXPECT_EQ(SpeedOf(c.index).speed_code, c.code);
    EXPECT_EQ(DisplayRate(c.index), c.rate);
    EXPECT_EQ(ReplyTimeout(c.index), c.reply_timeout);
  }
}

TEST(TickCounter, StartsAtOneAndCountsAbout18PerSecond) {
  InstallTickCounter();
  EXPECT_EQ(ReadTicks(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const int32_t ticks = ReadTicks();
  EXPECT_GE(ticks, 1 + 20);  // 1.1 s is 20.03 ticks
  EXPECT_LE(ticks, 1 + 23);
  RemoveTickCounter();
  const int32_t frozen = ReadTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(ReadTicks(), frozen);  // nobody counts any more
}

TEST(TickCounter, A200MsDelayLastsFiveTicks) {
  InstallTickCounter();
  // Start just after a tick so that the count of whole ticks is exact.
  const int32_t previous = ReadTicks();
  while (ReadTicks() == previous) {
  }
  const int32_t before = ReadTicks();
  DelayMs(200);
  EXPECT_EQ(ReadTicks() - before, 5);
  RemoveTickCounter();
}

TEST(TickCounter, AnAbnormalEndStopsItThroughTheExitChain) {
  InstallTickCounter();
  platform::RunExitChain();  // as the program's end would
  const int32_t frozen = ReadTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(ReadTicks(), frozen);
  RemoveTickCounter();  // nothing left to remove: harmless
}

TEST(TickCounter, DifferencesWrapAround) {
  EXPECT_EQ(TicksBetween(2147483647, -2147483647 - 1), 1);
  EXPECT_EQ(TicksBetween(10, 4), -6);
}

}  // namespace
}  // namespace miralux
