// The link against the virtual Minitel (tools/minitel-sim) behind COM1's
// terminal device: detection and speed negotiation, sending a file, and a
// terminal that goes away or never answers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/link_settings.h"
#include "link/send_file.h"
#include "link_test_bench.h"
#include "platform/pc_machine.h"
#include "support/minitel_sim.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

const std::string kProbeBytes(kProbe);
const std::string kOpening(kOpeningSequence);
const std::string kClosing(kClosingSequence);

std::string Detection(const std::string& outcome) { return "Détection du minitel ...  \b" + outcome; }

class VirtualMinitelTest : public LinkBench {
 protected:
  // Starts the terminal and makes its device COM1, as a user would with
  // MIRALUX_COM1.
  bool Start(const MinitelSimOptions& options = {}) {
    sim_ = std::make_unique<MinitelSim>(options);
    if (!sim_->started()) return false;
    setenv("MIRALUX_COM1", sim_->device().c_str(), 1);
    platform::ResetPc();
    settings_.C = {};
    settings_.C.port = 1;
    return ValidateLinkSettings(settings_);
  }

  std::unique_ptr<MinitelSim> sim_;
};

TEST_F(VirtualMinitelTest, ATerminalAt1200IsFoundAndGetsTheOpeningAndClosingSequences) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(settings_.C.base, kCom1Base);
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection(Cleared()));
  CloseLink(link_);
  const std::string expected = kProbeBytes + kOpening + kClosing;
  EXPECT_TRUE(sim_->WaitReceived(expected.size()));
  EXPECT_EQ(sim_->Received(), expected);
  EXPECT_EQ(sim_->BytesOf("heard", 1200), expected);
  EXPECT_TRUE(sim_->WaitUntil([&] { return sim_->HasJournalLine("closed"); })) << "the device was released";
}

TEST_F(VirtualMinitelTest, NinetySixHundredWantedFromATerminalAt1200) {
  ASSERT_TRUE(Start());
  settings_.C.speed = kSpeed9600;
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection("vitesse modifiée: adaptation manuelle recommandée\n"));
  CloseLink(link_);
  const std::string expected = kProbeBytes                       // at 9600: noise to the terminal
                               + kProbeBytes + SpeedCommand(0x7F)  // at 1200
                               + kProbeBytes + kOpening + kClosing + SpeedCommand(0x64);  // at 9600
  EXPECT_TRUE(sim_->WaitReceived(expected.size()));
  EXPECT_EQ(sim_->Received(), expected);
  EXPECT_EQ(sim_->BytesOf("heard", 1200), kProbeBytes + SpeedCommand(0x7F));
  EXPECT_EQ(sim_->BytesOf("heard", 9600), kProbeBytes + kOpening + kClosing + SpeedCommand(0x64));
  EXPECT_TRUE(sim_->WaitUntil([&] {
    const auto journal = sim_->Journal();
    return !journal.empty() && journal.back().kind == "closed";
  }));
  std::vector<int32_t> speeds;
  for (const SimEvent& event : sim_->Journal()) {
    if (event.kind == "speed") speeds.push_back(event.baud);
  }
  EXPECT_EQ(speeds, (std::vector<int32_t>{9600, 1200}));  // commanded up, then back
}

TEST_F(VirtualMinitelTest, ATerminalLimitedTo4800SettlesThere) {
  MinitelSimOptions options;
  options.highest = 4800;
  ASSERT_TRUE(Start(options));
  settings_.C.speed = kSpeed9600;
  OpenLink(settings_, link_);
  EXPECT_EQ(console_.Text(), Detection("vitesse possible: 4800 BAUDS\n"));
  EXPECT_EQ(settings_.C.speed, kSpeed4800);
  CloseLink(link_);
  EXPECT_TRUE(sim_->WaitUntil([&] { return sim_->BytesOf("heard", 4800).ends_with(SpeedCommand(0x64)); }));
}

TEST_F(VirtualMinitelTest, TerminalsThatDoNotAnswerInTimeAreNotDetected) {
  struct Case {
    const char* what;
    bool silent;
    int32_t reply_delay_ms;
    std::string outcome;
  };
  const Case cases[] = {
      {"silent", true, 0, "NON DETECTE !!!   (Utilisez l'option /SIL)\n"},
      // Its first reply comes after every probe has timed out.
      {"slower than the time-outs", false, 2500, "NON DETECTE !!!   (Utilisez l'option /SIL)\n"},
      {"slow but in time", false, 60, Cleared()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MinitelSimOptions options;
    options.silent = c.silent;
    options.reply_delay_ms = c.reply_delay_ms;
    ASSERT_TRUE(Start(options));
    settings_.line_format = kLineFormatDetect;
    console_.Clear();
    const auto start = std::chrono::steady_clock::now();
    OpenLink(settings_, link_);
    // At most six probes, of 4 ticks each at 1200 baud, and 3 at the others.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(console_.Text(), Detection(c.outcome));
    CloseLink(link_);
    EXPECT_TRUE(sim_->WaitUntil([&] { return sim_->Received().ends_with(kOpening + kClosing); }, 10000));
  }
}

TEST_F(VirtualMinitelTest, SendingAFile) {
  ASSERT_TRUE(Start());
  ScratchDir files;
  std::string page;
  for (int i = 0; i < 1000; ++i) page += static_cast<char>(i % 251);
  files.Write("IMAGE1.VDT", page);
  settings_.OutputBase = files.path() + "/IMAGE1";
  EXPECT_TRUE(SendFile(settings_, link_));
  EXPECT_TRUE(console_.Text().find("Envoi de '" + settings_.OutputBase + ".VDT' (1000 octets)\n") !=
              std::string::npos);
  EXPECT_TRUE(console_.Text().find("Ok.\n") != std::string::npos);
  const std::string expected = kProbeBytes + kOpening + page + kClosing;
  EXPECT_TRUE(sim_->WaitReceived(expected.size()));
  EXPECT_EQ(sim_->Received(), expected);
}

TEST_F(VirtualMinitelTest, ATerminalThatGoesAwayInTheMiddleOfATransfer) {
  ASSERT_TRUE(Start());
  ScratchDir files;
  const std::string page(200000, 'p');
  files.Write("BIG.VDT", page);
  settings_.OutputBase = files.path() + "/BIG";
  std::thread stopper([&] {
    sim_->WaitReceived(20000, 10000);
    sim_->Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendFile(settings_, link_));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The sending stops with its message, not with "Ok.". The closing
  // sequence is then drained: nothing more shows when the transmit ring had
  // already emptied, a cleared line when it empties soon, and the draining
  // text before the cleared line when it takes longer.
  const std::string text = console_.Text();
  const std::string message = Cleared() + "Liaison avec le minitel interrompue\n";
  const std::size_t at = text.rfind(message);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string after = text.substr(at + message.size());
  const std::string draining = Cleared() + "Vide tampon de communication ...  ";
  EXPECT_TRUE(after.empty() || after == Cleared() || (after.starts_with(draining) && after.ends_with(Cleared())))
      << text;
  EXPECT_EQ(text.find("Ok."), std::string::npos) << text;
  EXPECT_FALSE(link_.open);
  EXPECT_TRUE(platform::testing::WaitFor([] { return !platform::UartDeviceOpen(kCom1Base); }));
  const std::string received = sim_->Received();
  EXPECT_GE(received.size(), 20000u);
  EXPECT_LT(received.size(), kProbeBytes.size() + kOpening.size() + page.size());
}

}  // namespace
}  // namespace miralux::testing
