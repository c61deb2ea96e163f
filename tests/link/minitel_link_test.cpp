// The Minitel link against a Minitel played by the scripted peer, which sees
// the speed and the character format of every byte exactly.
#include "link/minitel_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "link/link_settings.h"
#include "link_test_bench.h"
#include "platform/pc_bios.h"
#include "platform/pc_machine.h"

namespace miralux::testing {
namespace {

constexpr LineSettings k1200E71{96, 0x1A};
constexpr LineSettings k4800E71{24, 0x1A};
constexpr LineSettings k9600E71{12, 0x1A};
constexpr LineSettings k1200N81{96, 0x03};
constexpr LineSettings k4800N81{24, 0x03};
constexpr LineSettings k9600N81{12, 0x03};

const std::string kProbeBytes(kProbe);
const std::string kOpening(kOpeningSequence);
const std::string kClosing(kClosingSequence);

// The console's text for a detection that ended with `outcome`.
std::string Detection(const std::string& outcome) { return "Détection du minitel ...  \b" + outcome; }

class MinitelLinkTest : public LinkBench {};

TEST_F(MinitelLinkTest, ATerminalAtTheWantedSpeedIsFoundAtTheFirstProbe) {
  Plug(ScriptedMinitel(k1200E71));
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection(Cleared()));
  EXPECT_EQ(settings_.line_format, kLineFormat7E1);  // automatic became the format that worked
  EXPECT_EQ(settings_.C.speed, kSpeed1200);
  EXPECT_EQ(link_.first_detected, kNoSpeed);
  CloseLink(link_);
  EXPECT_TRUE(HeardExactly(*peer_, {{k1200E71, true, kProbeBytes + kOpening + kClosing}}));
  EXPECT_TRUE(platform::testing::WaitFor([&] { return !peer_->IsOpen(); }));
}

TEST_F(MinitelLinkTest, AutomaticFormatFallsBackTo8BitsWhenTheTerminalHearsOnlyThat) {
  Plug(ScriptedMinitel(k1200N81));
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection("vitesse modifiée: adaptation manuelle recommandée\n"));
  EXPECT_EQ(settings_.line_format, kLineFormat8N1);
  EXPECT_TRUE(HeardExactly(*peer_, {
                                   {k1200E71, false, kProbeBytes},  // first search, 7 bits and parity
                                   {k4800E71, false, kProbeBytes},
                                   {k9600E71, false, kProbeBytes},
                                   {k1200N81, true, kProbeBytes + kOpening},  // second search
                               }));
}

TEST_F(MinitelLinkTest, AnExplicitFormatIsTheOnlyOneTried) {
  struct Case {
    uint16_t format;      // 7B, 8B or a PAR value
    LineSettings terminal;
    std::string outcome;  // console after the detection text
  };
  const Case cases[] = {
      {kLineFormat7E1, k1200N81, "NON DETECTE !!!   (Utilisez l'option /SIL)\n"},
      {kLineFormat8N1, k1200N81, Cleared()},
      {0x0E, {96, 0x0E}, Cleared()},  // PAR=O72: odd parity, 7 bits, 2 stop bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Plug(ScriptedMinitel(c.terminal));
    settings_.line_format = c.format;
    settings_.C.speed = kSpeed1200;
    console_.Clear();
    OpenLink(settings_, link_);
    EXPECT_EQ(console_.Text(), Detection(c.outcome));
    EXPECT_EQ(settings_.line_format, c.format);
    ASSERT_TRUE(HeardEndsWith(*peer_, kOpening));
    const auto runs = HeardRuns(*peer_);
    ASSERT_FALSE(runs.empty());
    for (const HeardRun& run : runs) EXPECT_EQ(run.settings.line_control, c.format);
    // Found or not, the opening sequence follows at the configured speed.
    EXPECT_EQ(runs.back().settings.divisor, 96);
    EXPECT_TRUE(runs.back().bytes.ends_with(kOpening));
    CloseLink(link_);
  }
}

TEST_F(MinitelLinkTest, A1200BaudTerminalIsCommandedTo9600AndBroughtBackAtTheEnd) {
  Plug(ScriptedMinitel(k1200E71));
  settings_.C.speed = kSpeed9600;
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection("vitesse modifiée: adaptation manuelle recommandée\n"));
  EXPECT_EQ(settings_.C.speed, kSpeed9600);
  EXPECT_EQ(link_.first_detected, kSpeed1200);
  EXPECT_EQ(peer_->listening(), k9600E71);
  CloseLink(link_);
  EXPECT_TRUE(HeardExactly(*peer_, {
                                   {k9600E71, false, kProbeBytes},
                                   {k1200E71, true, kProbeBytes + SpeedCommand(0x7F)},
                                   {k9600E71, true, kProbeBytes + kOpening + kClosing + SpeedCommand(0x64)},
                               }));
  EXPECT_EQ(peer_->listening(), k1200E71);
}

TEST_F(MinitelLinkTest, ATerminalThatCannotFollowSettlesForTheFastestItTakes) {
  Plug(ScriptedMinitel(k1200E71, /*fastest=*/24));
  settings_.C.speed = kSpeed9600;
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection("vitesse possible: 4800 BAUDS\n"));
  EXPECT_EQ(settings_.C.speed, kSpeed4800);
  CloseLink(link_);
  EXPECT_TRUE(HeardExactly(*peer_, {
                                   {k9600E71, false, kProbeBytes},
                                   {k1200E71, true, kProbeBytes + SpeedCommand(0x7F)},  // refused
                                   {k9600E71, false, kProbeBytes},
                                   {k1200E71, true, kProbeBytes + SpeedCommand(0x76)},
                                   {k4800E71, true, kProbeBytes + kOpening + kClosing + SpeedCommand(0x64)},
                               }));
}

TEST_F(MinitelLinkTest, DetectSpeedCountsItsAttempts) {
  struct Case {
    LineSettings terminal;
    uint16_t fastest;
    bool silent;
    uint8_t wanted;
    int16_t attempts;
    uint8_t reached;
  };
  const Case cases[] = {
      {k9600E71, 12, false, kSpeed9600, 0, kSpeed9600},
      {k1200E71, 12, false, kSpeed9600, 2, kSpeed9600},
      {k4800E71, 12, false, kSpeed1200, 2, kSpeed1200},  // found at 4800 after the scan from 1200
      {k1200E71, 24, false, kSpeed9600, 4, kSpeed4800},
      {k1200E71, 12, true, kSpeed1200, -1, kSpeed1200},
  };
  settings_.SIL = 1;
  settings_.line_format = kLineFormat7E1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attempts);
    Plug(ScriptedMinitel(c.terminal, c.fastest, c.silent));
    settings_.C.speed = kSpeed1200;
    link_.first_detected = kNoSpeed;
    OpenLink(settings_, link_);
    EXPECT_EQ(DetectSpeed(settings_, link_, c.wanted), c.attempts);
    EXPECT_EQ(settings_.C.speed, c.reached);
    ClearTransmit(link_.port);
    link_.first_detected = kNoSpeed;  // no speed to restore
    CloseLink(link_);
  }
}

TEST_F(MinitelLinkTest, SilSendsTheOpeningSequenceWithoutProbing) {
  Plug(ScriptedMinitel(k1200E71));
  settings_.SIL = 1;
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), "");
  ASSERT_TRUE(peer_->WaitHeard(kOpening.size(), std::chrono::milliseconds(2000)));
  EXPECT_TRUE(HeardExactly(*peer_, {{k1200E71, true, kOpening}}));
  EXPECT_EQ(settings_.line_format, kLineFormatDetect);  // nothing was detected
}

TEST_F(MinitelLinkTest, ASilentTerminalIsReportedWithinTheTimeOuts) {
  Plug(ScriptedMinitel(k1200E71, 12, /*silent=*/true));
  settings_.C.speed = kSpeed4800;
  const auto start = std::chrono::steady_clock::now();
  OpenLink(settings_, link_);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(console_.Text(), Detection("NON DETECTE !!!   (Utilisez l'option /SIL)\n"));
  // Six probes (three speeds, two formats), each waiting 3 or 4 ticks.
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_EQ(settings_.line_format, kLineFormatDetect);  // no format worked
  ASSERT_TRUE(HeardEndsWith(*peer_, kOpening));
  const auto runs = HeardRuns(*peer_);
  EXPECT_EQ(runs.back(), (HeardRun{k4800E71, false, kOpening}));  // back at the configured speed
}

TEST_F(MinitelLinkTest, SpeedTwoAndNoIrqOpenCom2OnLine3AtDivisor12) {
  platform::WriteBiosDataWord(platform::kBiosComAddresses + 2, 0x2F8);
  peer_ = ScriptedMinitel(k9600E71);
  platform::InstallUart(0x2F8, 3, peer_);
  settings_.C = {};
  settings_.C.port = 2;
  settings_.C.speed = kSpeed9600;
  ASSERT_TRUE(ValidateLinkSettings(settings_));
  OpenLink(settings_, link_);
  EXPECT_EQ(link_.port.base, 0x2F8);
  EXPECT_EQ(link_.port.irq, 3);
  EXPECT_EQ(console_.Text(), Detection(Cleared()));
  ASSERT_TRUE(HeardEndsWith(*peer_, kOpening));
  EXPECT_EQ(HeardRuns(*peer_).front().settings, k9600E71);
}

TEST_F(MinitelLinkTest, FlushLinkSaysNothingWhenTheOutputDrainsWithinATick) {
  Plug(ScriptedMinitel(k9600E71));
  settings_.SIL = 1;
  settings_.C.speed = kSpeed9600;
  OpenLink(settings_, link_);
  WaitTransmitEmpty(link_);
  console_.Clear();
  FlushLink(link_);  // nothing pending: nothing at all
  EXPECT_EQ(console_.Text(), "");
  WriteLink(link_, std::string(60, 'a'));  // 60 ms at 9600 baud
  FlushLink(link_);
  EXPECT_EQ(console_.Text(), Cleared());
  EXPECT_EQ(TransmitPending(link_.port), 0);
}

TEST_F(MinitelLinkTest, FlushLinkShowsItsTextAndSpinnerWhenDrainingTakesLonger) {
  Plug(ScriptedMinitel(k1200E71));
  settings_.SIL = 1;
  OpenLink(settings_, link_);
  WaitTransmitEmpty(link_);
  console_.Clear();
  WriteLink(link_, std::string(200, 'b'));  // 1.7 s at 1200 baud, about 30 ticks
  FlushLink(link_);
  const std::string text = console_.Text();
  const std::string head = Cleared() + "Vide tampon de communication ...  ";
  ASSERT_TRUE(text.starts_with(head)) << text;
  ASSERT_TRUE(text.ends_with(Cleared()));
  const std::string steps = text.substr(head.size(), text.size() - head.size() - Cleared().size());
  // One step every 9 ticks from the second on: "|", "/", "-", "\" ...
  ASSERT_GE(steps.size(), 4u);
  ASSERT_EQ(steps.size() % 2, 0u);
  const std::string cycle = "|/-\\";
  for (std::size_t i = 0; i < steps.size() / 2; ++i) {
    EXPECT_EQ(steps[2 * i], '\b');
    EXPECT_EQ(steps[2 * i + 1], cycle[i % 4]) << i;
  }
  EXPECT_EQ(TransmitPending(link_.port), 0);
}

TEST_F(MinitelLinkTest, TheExitHookDropsPendingCodesAndClosesTheLink) {
  Plug(ScriptedMinitel(k1200E71));
  settings_.SIL = 1;
  OpenLink(settings_, link_);
  WaitTransmitEmpty(link_);
  WriteLink(link_, std::string(500, 'c'));
  LinkExitHook(link_);
  EXPECT_FALSE(link_.open);
  EXPECT_EQ(link_.exit_hook, 0u);
  ASSERT_TRUE(HeardEndsWith(*peer_, kClosing));
  EXPECT_TRUE(platform::testing::WaitFor([&] { return !peer_->IsOpen(); }));
  EXPECT_EQ(platform::GetInterruptVector(0x0C), platform::BiosLineHandler(4));
  const std::string heard = peer_->HeardValues();
  EXPECT_TRUE(heard.starts_with(kOpening));
  EXPECT_TRUE(heard.ends_with(kClosing));
  // Only what the controller already held went out of the 500 bytes.
  EXPECT_LE(heard.size(), kOpening.size() + 10 + kClosing.size());
}

TEST_F(MinitelLinkTest, WithoutALinkNothingIsOpenedOrSent) {
  Plug(ScriptedMinitel(k1200E71));
  settings_.C.port = 0;
  OpenLink(settings_, link_);
  WriteLink(link_, "codes");
  FlushLink(link_);
  CloseLink(link_);
  EXPECT_FALSE(link_.open);
  EXPECT_EQ(peer_->OpenCount(), 0);
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(MinitelLinkTest, APortThatCannotBeOpenedEndsTheProgramWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    bool plugged;      // a controller at the address whose device refuses to open
    const char* expected;
  };
  const Case cases[] = {
      {"no controller", false, "^console: Impossible d'ouvrir le comunication\n$"},
      {"device refused", true,
       "^miralux: scripted line: Permission denied\nconsole: Impossible d'ouvrir le comunication\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          if (c.plugged) {
            Plug(ScriptedMinitel(k1200E71));
            peer_->FailOpens(EACCES);
          }
          platform::RemoveExitHook(driver_hook_);
          platform::RegisterExitHook([this] { std::fprintf(stderr, "console: %s", console_.Text().c_str()); });
          driver_hook_ = InitialiseSerialDriver();
          OpenLink(settings_, link_);
          std::_Exit(5);  // not reached
        },
        ::testing::ExitedWithCode(1), c.expected);
  }
}

}  // namespace
}  // namespace miralux::testing
