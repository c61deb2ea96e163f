// Live conversions on the virtual Minitel: what the terminal receives is the
// page of the .VDT file between the link's opening and closing sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/minitel_sim.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::MinitelSim;
using testing::RunMiralux;
using testing::InDir;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kProbe("\x00\x00\x00\x00\x1B\x39\x70\x00\x00\x00\x00", 11);
const std::string kOpening = "\x1B\x39\x7F\x11";
const std::string kClosing = "\x1B\x39\x7F";
const std::string kEnterRoll = "\x1B\x3A\x69\x43";
const std::string kLeaveRoll = "\x1B\x3A\x6A\x43";

struct LiveRun {
  std::string out;       // console
  std::string received;  // what the terminal got
  std::string page;      // the .VDT file
  int status = -1;
};

LiveRun Convert(const std::vector<std::string>& options) {
  ScratchDir dir;
  dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));  // black | white
  MinitelSim sim;
  EXPECT_TRUE(sim.started());
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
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

}  // namespace
}  // namespace miralux
