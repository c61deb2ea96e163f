// Live DRCS conversions on the virtual Minitel: the ranges blanked first,
// each new character defined just before the first cell that shows it, and
// the character sets reset at the end, also when Ctrl-C interrupts the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "support/link_bytes.h"
#include "support/grey_pcx.h"
#include "support/minitel_sim.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::MinitelSim;
using testing::kClosing;
using testing::kOpening;
using testing::kProbe;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kHeader0 = "\x1F\x23\x20\x20\x20\x42\x49";
const std::string kHeader1 = "\x1F\x23\x20\x20\x20\x43\x49";
const std::string kEnd = "\x1F\x5A\x5A";
const std::string kReset = kEnd + "\x1B\x28\x40\x1B\x29\x63";

TEST(DrcsLive, ANewCharacterIsDefinedBeforeItsFirstCell) {
  ScratchDir dir;
  // Two white pixel columns of eight: every row 0xC0, the DRCS character 0x21.
  dir.Write("PIC.PCX", testing::GreyColumnsPcx({255, 255, 0, 0, 0, 0, 0, 0}, 10));
  MinitelSim sim;
  ASSERT_TRUE(sim.started());
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
  const auto result = RunMiralux({"PIC", "/D+", "/C=1", "/M=0,1,1,1", "/BW=,,0"}, run);
  EXPECT_EQ(result.status, 0);

  const std::string blanking = kHeader0 + "\x1F\x23\x21" + std::string(94, '\x30') + kHeader1 + "\x1F\x23\x21" +
                               std::string(94, '\x30') + kEnd;
  const std::string packed = "\x70\x4C\x43\x40\x70\x4C\x43\x40\x70\x4C\x43\x40\x70";
  const std::string definition = kHeader0 + "\x1F\x23\x21\x30" + packed + kEnd;
  const std::string cell = "\x1B\x28\x20\x42\x21";
  // The file has the definitions after the picture (MT 0); the terminal had
  // its own just before the cell, and no closing designation: the reset.
  const std::string expected = kProbe + kOpening + "\x0C" + blanking + definition + cell + kReset + kClosing;
  sim.WaitReceived(expected.size());
  EXPECT_EQ(sim.Received(), expected);
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C" + cell + "\x1B\x28\x40" + definition);
}

TEST(DrcsLive, InGreysOneCharacterServesItsShapeAndItsComplementInOtherGreys) {
  ScratchDir dir;
  // Three cells: two white pixel columns on black; two 60 % columns on
  // black (the palette grey 153 reads as 151, nearest magenta, 60 %); and
  // the complement of that shape, 60 % with two black columns.
  dir.Write("PIC.PCX", testing::GreyColumnsPcx({255, 255, 0, 0, 0, 0, 0, 0,          //
                                                153, 153, 0, 0, 0, 0, 0, 0,          //
                                                0, 0, 153, 153, 153, 153, 153, 153},
                                               10));
  MinitelSim sim;
  ASSERT_TRUE(sim.started());
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
  const auto result = RunMiralux({"PIC", "/DG+", "/C=1", "/M=0,1,3,1"}, run);
  EXPECT_EQ(result.status, 0);

  // Both sets are blanked; set 1 alone is used, filled first.
  const std::string blanking = kHeader0 + "\x1F\x23\x21" + std::string(94, '\x30') + kHeader1 + "\x1F\x23\x21" +
                               std::string(94, '\x30') + kEnd;
  const std::string packed = "\x70\x4C\x43\x40\x70\x4C\x43\x40\x70\x4C\x43\x40\x70";
  const std::string definition = kHeader1 + "\x1F\x23\x21\x30" + packed + kEnd;
  // SO and the DRCS set as G1, then the character 0x21 white on black (the
  // colours in force); the same character with a magenta foreground; and
  // once more as its complement: magenta background, black foreground.
  const std::string cells = std::string("\x0E") + "\x1B\x29\x20\x43\x21" + "\x1B\x45\x21" +
                            "\x1B\x55\x1B\x40\x21";
  const std::string expected = kProbe + kOpening + "\x0C" + blanking + definition + cells + kReset + kClosing;
  sim.WaitReceived(expected.size());
  EXPECT_EQ(sim.Received(), expected);
  EXPECT_EQ(dir.Read("PIC.VDT"), "\x0C" + cells + "\x1B\x29\x63" + definition);
}

// A grey picture 10240 pixels wide and `lines` high, run-length encoded, so
// that reading it takes a while but the file stays small.
std::string LargeGreyPcx(int lines) {
  constexpr int kWidth = 10240;
  std::string pcx(128, '\0');
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  pcx[8] = static_cast<char>((kWidth - 1) & 0xFF), pcx[9] = static_cast<char>((kWidth - 1) >> 8);
  pcx[10] = static_cast<char>((lines - 1) & 0xFF), pcx[11] = static_cast<char>((lines - 1) >> 8);
  pcx[65] = 1;
  pcx[66] = static_cast<char>(kWidth & 0xFF), pcx[67] = static_cast<char>(kWidth >> 8);
  std::string line;
  for (int left = kWidth; left > 0; left -= 63) {
    line += static_cast<char>(0xC0 + std::min(left, 63));
    line += '\x80';
  }
  pcx.reserve(pcx.size() + line.size() * static_cast<std::size_t>(lines) + 769);
  for (int y = 0; y < lines; ++y) pcx += line;
  pcx += '\x0C';
  for (int i = 0; i < 256; ++i) pcx += std::string(3, static_cast<char>(i));
  return pcx;
}

TEST(DrcsLive, CtrlCInTheMiddleStillResetsTheCharacterSets) {
  ScratchDir dir;
  dir.Write("BIG.PCX", LargeGreyPcx(40000));  // a second or more to convert, even optimised
  MinitelSim sim;
  ASSERT_TRUE(sim.started());
  RunOptions run;
  run.cwd = dir.path();
  run.env = {sim.ComEntry(1)};
  run.signal_after_ms = 600;
  run.expect_status = 128 + SIGINT;  // as the shell tells a run ended by Ctrl-C
  const auto result = RunMiralux({"BIG", "/D+", "/C=1"}, run);
  // Interrupted during the rows: no report, no file.
  ASSERT_NE(result.out.find(" Ligne n°"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(" codes ("), std::string::npos) << result.out;
  EXPECT_FALSE(dir.Exists("BIG.VDT"));
  // After the page's start the terminal got the reset, then the closing.
  const std::string start = kProbe + kOpening + "\x0C" + kHeader0;
  ASSERT_TRUE(sim.WaitUntil([&] {
    const std::string got = sim.Received();
    return got.size() >= start.size() + kReset.size() + kClosing.size() &&
           got.compare(got.size() - kClosing.size(), kClosing.size(), kClosing) == 0;
  }));
  const std::string received = sim.Received();
  EXPECT_EQ(received.substr(0, start.size()), start);
  EXPECT_EQ(received.substr(received.size() - kReset.size() - kClosing.size()), kReset + kClosing);
}

}  // namespace
}  // namespace miralux
