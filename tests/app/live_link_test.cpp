// Live conversions on the virtual Minitel: what the terminal receives is the
// page of the .VDT file between the link's opening and closing sequences.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/link_bytes.h"
#include "support/grey_pcx.h"
#include "support/minitel_sim.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::MinitelSim;
using testing::kClosing;
using testing::kOpening;
using testing::kProbe;
using testing::RunMiralux;
using testing::InDir;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kEnterRoll = "\x1B\x3A\x69\x43";
const std::string kLeaveRoll = "\x1B\x3A\x6A\x43";

struct LiveRun {
  std::string out;       // console
  std::string received;  // what the terminal got
  std::string page;      // the .VDT file
  int status = -1;
};

LiveRun Convert(const std::vector<std::string>& options, bool stdout_closed = false) {
  ScratchDir dir;
  dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));  // black | white
  MinitelSim sim;
  EXPECT_TRUE(sim.started());
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
  run.stdout_closed = stdout_closed;
  std::vector<std::string> args = {"BW", "/C=1"};
  args.insert(args.end(), options.begin(), options.end());
  LiveRun live;
  const auto result = RunMiralux(args, run);
  live.out = result.out;
  live.status = result.status;
  live.page = dir.Read("BW.VDT");
  sim.WaitReceived(kProbe.size() + kOpening.size() + live.page.size() + kClosing.size());
  live.received = sim.Received();
  return live;
}

TEST(LiveLink, TheTerminalReceivesThePageBetweenOpeningAndClosing) {
  const LiveRun live = Convert({"/M=0,1,1,1"});
  ASSERT_EQ(live.page, std::string("\x0C\x0E\x1B\x57\x1B\x40\x35"));
  EXPECT_EQ(live.received, kProbe + kOpening + live.page + kClosing);
  EXPECT_EQ(live.status, 0);
  EXPECT_NE(live.out.find("7 codes (0.1s) [█      █] dans 'BW.VDT'\n"), std::string::npos) << live.out;
}

TEST(LiveLink, AConsoleNobodyReadsStopsNeitherTheDrawingNorTheClosing) {
  // `miralux BW /C=1 | true`: every console line is lost, the terminal gets
  // everything, and the page is saved.
  const LiveRun live = Convert({"/M=0,1,1,1"}, true);
  EXPECT_EQ(live.status, 0);
  ASSERT_EQ(live.page, std::string("\x0C\x0E\x1B\x57\x1B\x40\x35"));
  EXPECT_EQ(live.received, kProbe + kOpening + live.page + kClosing);
}

TEST(LiveLink, RollCodesGoToTheTerminalEvenWhenTheFileLeavesThemOut) {
  // Thirty rows from row 1 reach below the screen: roll mode.
  const LiveRun with_roll = Convert({"/M=0,1,1,30"});
  const LiveRun without_roll = Convert({"/M=0,1,1,30", "/R-"});
  ASSERT_EQ(with_roll.page.substr(0, 5), "\x0C" + kEnterRoll);
  // With R on, the file holds exactly what the terminal got.
  EXPECT_EQ(with_roll.received, kProbe + kOpening + with_roll.page + kClosing);
  // With R off, the terminal still gets the roll codes; the file does not.
  EXPECT_EQ(without_roll.received, with_roll.received);
  std::string page = with_roll.page;
  page.erase(page.find(kLeaveRoll), kLeaveRoll.size());
  page.erase(page.find(kEnterRoll), kEnterRoll.size());
  EXPECT_EQ(without_roll.page, page);
}

TEST(LiveLink, ATerminationSignalClosesTheLinkAndPutsTheTerminalBack) {
  // A tall busy page drawn at 4800 baud on a terminal found at 1200. The
  // terminal freezes once the page is under way, so that the line fills up
  // and the conversion waits for it: SIGTERM comes in the middle of the page.
  ScratchDir dir;
  std::vector<uint8_t> columns;
  for (int i = 0; i < 80; ++i) columns.push_back(static_cast<uint8_t>((i * 97) % 256));
  dir.Write("BUSY.PCX", testing::GreyColumnsPcx(columns, 600));
  MinitelSim sim;
  ASSERT_TRUE(sim.started());
  constexpr int kSignalAfterMs = 4000;
  std::thread terminal([&sim] {
    const auto started = std::chrono::steady_clock::now();
    sim.WaitReceived(2000, kSignalAfterMs);
    sim.Pause();
    std::this_thread::sleep_until(started + std::chrono::milliseconds(kSignalAfterMs + 100));
    sim.Resume();
  });
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
  run.signal_after_ms = kSignalAfterMs;
  run.signal = SIGTERM;
  run.expect_status = 128 + SIGTERM;  // as the shell tells a run ended by SIGTERM
  const auto result = RunMiralux({"BUSY", "/C=1,4800", "/M=0,1,40,200"}, run);
  terminal.join();
  EXPECT_LT(result.signal_to_end_ms, 1000) << "the program took too long to end";
  EXPECT_EQ(result.out.find("codes ("), std::string::npos) << "the conversion was not cut short: " << result.out;
  EXPECT_FALSE(dir.Exists("BUSY.VDT"));

  // The page was cut; then the closing sequence (the terminal's reset) went
  // out at 4800 baud, then the speed command back to 1200.
  const std::string speed_back("\x00\x00\x00\x00\x1B\x3A\x6B\x64", 8);
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.Received().ends_with(kClosing + speed_back); }, 5000))
      << "received " << sim.Received().size() << " bytes";
  EXPECT_TRUE(sim.BytesOf("heard", 4800).ends_with(kClosing + speed_back));
  EXPECT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("reset"); })) << sim.JournalText();
  EXPECT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("speed 1200"); })) << sim.JournalText();
  // The port was released.
  EXPECT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("closed"); })) << sim.JournalText();
}

}  // namespace
}  // namespace miralux
