// The program on a network link, against an independent far end (Python's
// socket module and websockets package): the page arrives byte for byte
// over each kind of link, without speed commands; bad names, a listener
// nobody connects to and one on an address other than loopback stop the run
// as a missing serial device does; a peer that goes away mid-page; a photo
// page over text frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "external/independent_tools.h"
#include "support/link_bytes.h"
#include "support/grey_pcx.h"
#include "support/network_peer.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::FreeLoopbackPort;
using testing::NetworkPeer;
using testing::kClosing;
using testing::kOpening;
using testing::kProbe;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

// The escapes spell UTF-8 bytes. The 't' after \xA9 is no hexadecimal digit, so the literal needs
// no split there.
const std::string kDetection = "D\xC3\xA9tection du minitel ...  \b";  // "Détection", UTF-8
// Ends the output when the link's name is accepted but the link cannot be used; a name that is
// refused ends with kNoCard instead.
const std::string kNoPort = "Impossible d'ouvrir le comunication\n";
const std::string kNoCard = "Pas de carte s\xC3\xA9rie\n";

std::string WithPort(std::string text, uint16_t port) {
  const std::size_t at = text.find("{port}");
  if (at != std::string::npos) text.replace(at, 6, std::to_string(port));
  return text;
}

// Each test gets a fresh directory with one picture, and names the far end to the program through
// MIRALUX_COM1.
class NetworkLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp returns at once and the test body is not run, so no test meets a directory
    // without its picture.
    if (!testing::HavePythonWebsockets()) GTEST_SKIP() << "Debian's python3-websockets is not installed";
    // The picture must give a page of more than 300 bytes, because a later test cuts the link
    // after 200.
    dir_.Write("BW.PCX", testing::GreyColumnsPcx({0, 255, 128, 40}, 30));
  }
  // `err` is matched as a regular expression, so callers escape dots, question marks and
  // parentheses that must match literally. The environment list is assigned here, so a test adds
  // its other variables to the returned options.
  RunOptions Run(const std::string& com1, int status = 0, const std::string& err = "") const {
    RunOptions run = testing::InDir(dir_);
    run.env = {"MIRALUX_COM1=" + com1};
    run.expect_status = status;
    run.expect_err = err;
    return run;
  }
  ScratchDir dir_;
};

TEST_F(NetworkLink, ThePageArrivesByteForByteOverEachKindOfLinkWithoutSpeedCommands) {
  struct Case {
    const char* what;
    bool peer_listens;
    std::string peer_url;
    std::string com1;
    const char* speed;
  };
  // Where the peer listens, port 0 lets the system choose and the peer reports the result. Where
  // the program listens, both sides need the same number before either starts, hence "{port}" in
  // both names.
  const Case cases[] = {
      {"tcp:// at 1200", true, "tcp://127.0.0.1:0", "tcp://127.0.0.1:{port}", "/C=1"},
      {"ws:// at 9600", true, "ws://127.0.0.1:0", "ws://127.0.0.1:{port}/minitel", "/C=1,9600"},
      {"ws://?binary at 4800", true, "ws://127.0.0.1:0", "ws://127.0.0.1:{port}/?binary", "/C=1,4800"},
      {"tcp-listen:// at 9600", false, "tcp://127.0.0.1:{port}", "tcp-listen://127.0.0.1:{port}", "/C=1,9600"},
      {"ws-listen:// at 9600", false, "ws://127.0.0.1:{port}/", "ws-listen://127.0.0.1:{port}", "/C=1,9600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t listening = FreeLoopbackPort();
    NetworkPeer peer({c.peer_listens ? "--listen" : "--connect", WithPort(c.peer_url, listening)});
    // The name also goes unescaped into the pattern below. That works because the one name with a
    // '?' belongs to a listening peer, for which no message is expected.
    const std::string com1 = WithPort(c.com1, c.peer_listens ? peer.port() : listening);
    // A listener says where it listens and who came.
    const std::string err = c.peer_listens ? ""
                                           : "miralux: listening on " + com1 + "\nmiralux: " + com1 +
                                                 ": connected from 127\\.0\\.0\\.1:\\d+\n";
    const auto result = RunMiralux({"BW", c.speed}, Run(com1, 0, err));
    // Found at once, at the speed asked for.
    EXPECT_TRUE(testing::Line(result.out, 2).starts_with(kDetection + testing::kClearedLine)) << result.out;
    EXPECT_EQ(peer.Finish(), 0);
    const std::string page = dir_.Read("BW.VDT");
    // Equality over the whole stream is what shows that no speed command was sent: one extra byte
    // anywhere would fail it. A single probe is expected because this peer answers.
    EXPECT_EQ(peer.Received(), kProbe + kOpening + page + kClosing);
  }
}

TEST_F(NetworkLink, APeerThatAnswersNothingIsNotDetected) {
  NetworkPeer peer({"--listen", "tcp://127.0.0.1:0", "--silent"});
  // Failing to detect the terminal does not stop the run: status 0 is expected, and the page is
  // still sent whole after the probes.
  const auto result = RunMiralux({"BW", "/C=1,9600"}, Run("tcp://127.0.0.1:" + std::to_string(peer.port())));
  EXPECT_EQ(testing::Line(result.out, 2), kDetection + "NON DETECTE !!!   (Utilisez l'option /SIL)");
  EXPECT_EQ(peer.Finish(), 0);
  // One probe in each character format, at the speed asked for, and no more.
  EXPECT_EQ(peer.Received(), kProbe + kProbe + kOpening + dir_.Read("BW.VDT") + kClosing);
}

TEST_F(NetworkLink, BadNamesStopTheRunAsAMissingDeviceDoes) {
  struct Case {
    const char* com1;
    const char* reason;
  };
  // The reasons are pattern fragments, so their parentheses are escaped.
  const Case cases[] = {
      {"tcp://", "no host and port in 'tcp://'"},
      {"ws://host:99999", "port '99999' out of range in 'ws://host:99999' \\(1 to 65535\\)"},
      {"gopher://host:70", "unknown kind of link 'gopher://' in 'gopher://host:70' \\(tcp://, ws://, wss://, "
                           "tcp-listen:// or ws-listen://\\)"},
      {"tcp-listen://0.0.0.0:2323",
       "tcp-listen://0.0.0.0:2323: listening on 0.0.0.0 would let other machines connect; set "
       "MIRALUX_LISTEN_ANY=1 to allow it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com1);
    const auto result = RunMiralux({"BW", "/C=1"}, Run(c.com1, 1, std::string("miralux: ") + c.reason + "\n"));
    // The output is compared whole: the refusal comes before the line that describes the picture,
    // and no page is saved.
    EXPECT_EQ(result.out, testing::kBanner + kNoCard);
    EXPECT_FALSE(dir_.Exists("BW.VDT"));
  }
}

TEST_F(NetworkLink, AListenerNobodyConnectsToGivesUpWithTheLinksMessage) {
  struct Case {
    const char* com1;
    std::vector<std::string> env;
    std::string err;
  };
  // With port 0 the "listening on" line shows the port really taken, matched by \d+, while the
  // later messages repeat the name as given, with its 0.
  const Case cases[] = {
      {"tcp-listen://127.0.0.1:0", {"MIRALUX_LISTEN_SECONDS=1"},
       "miralux: listening on tcp-listen://127\\.0\\.0\\.1:\\d+\n"
       "miralux: tcp-listen://127.0.0.1:0: nobody connected within 1 s\n"},
      // Another machine's address is taken when the user says so, with a warning.
      {"ws-listen://0.0.0.0:0", {"MIRALUX_LISTEN_SECONDS=1", "MIRALUX_LISTEN_ANY=1"},
       "miralux: warning: ws-listen://0.0.0.0:0 lets other machines connect \\(MIRALUX_LISTEN_ANY=1\\)\n"
       "miralux: listening on ws-listen://0\\.0\\.0\\.0:\\d+\n"
       "miralux: ws-listen://0.0.0.0:0: nobody connected within 1 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com1);
    RunOptions run = Run(c.com1, 1, c.err);
    // Appended, not assigned, so that MIRALUX_COM1 from Run stays in the list.
    run.env.insert(run.env.end(), c.env.begin(), c.env.end());
    const auto start = std::chrono::steady_clock::now();
    const auto result = RunMiralux({"BW", "/C=1"}, run);
    // The wait itself is one second; the wide limit leaves room for a slow machine and still
    // catches a wait that does not end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(result.out.ends_with(kNoPort)) << result.out;
  }
  // Ctrl-C ends a wait for ever as it ends a run.
  RunOptions run = Run("tcp-listen://127.0.0.1:0", 130,
                       "miralux: listening on tcp-listen://127\\.0\\.0\\.1:\\d+\n"
                       "miralux: tcp-listen://127.0.0.1:0: the wait was interrupted\n");
  // Zero means no time limit, so only the signal can end this run. Status 130 is 128 plus SIGINT's
  // number, 2.
  run.env.push_back("MIRALUX_LISTEN_SECONDS=0");
  run.signal_after_ms = 500;
  const auto result = RunMiralux({"BW", "/C=1"}, run);
  EXPECT_EQ(result.out.find(kNoPort), std::string::npos) << result.out;
  EXPECT_LT(result.signal_to_end_ms, 1000);
}

TEST_F(NetworkLink, APeerThatGoesAwayMidPageEndsTheRunAsACableCutDoes) {
  // The reference page is made without a link in a directory of its own, so the BW.VDT read later
  // from dir_ can only come from the run whose link was cut.
  const std::string expected_page = [&] {
    ScratchDir alone;
    alone.Write("BW.PCX", dir_.Read("BW.PCX"));
    RunMiralux({"BW"}, testing::InDir(alone));
    return alone.Read("BW.VDT");
  }();
  // Guards the test itself: a page shorter than the cut would arrive whole and prove nothing.
  ASSERT_GT(expected_page.size(), 300u);
  // A conversion goes on and saves its page.
  {
    NetworkPeer peer({"--listen", "tcp://127.0.0.1:0", "--cut-after", "200"});
    const std::string com1 = "tcp://127.0.0.1:" + std::to_string(peer.port());
    // The lost link is reported on the error output, yet the status stays 0 because the page is
    // still saved.
    RunMiralux({"BW", "/C=1,9600"}, Run(com1, 0, "miralux: " + com1 + ": .+\n"));
    EXPECT_EQ(dir_.Read("BW.VDT"), expected_page);
    EXPECT_EQ(peer.Finish(), 0);
    // Shows that the cut really fell before the end of the page.
    EXPECT_LT(peer.Received().size(), kProbe.size() + kOpening.size() + expected_page.size());
  }
  // A file being sent stops with the link's message.
  {
    NetworkPeer peer({"--listen", "ws://127.0.0.1:0", "--cut-after", "200"});
    const std::string com1 = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
    // Here sending is the run's whole purpose, so the same cut gives status 1.
    const auto result = RunMiralux({"BW", "/ENV", "/C=1,9600"}, Run(com1, 1, "miralux: " + com1 + ": .+\n"));
    EXPECT_NE(result.out.find("Liaison avec le minitel interrompue\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Ok."), std::string::npos) << result.out;
  }
}

TEST_F(NetworkLink, APhotoPageGoesInBinaryFramesAndIsRefusedOverTextFrames) {
  if (!testing::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed: no photo page";
  ScratchDir temporary;
  {
    NetworkPeer peer({"--listen", "ws://127.0.0.1:0", "--seconds", "3"});
    const std::string com1 = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
    RunOptions run = Run(com1, 1,
                         "miralux: " + com1 + ": a photo page is 8-bit data, which text frames do not carry "
                         "\\(add \\?binary to the name\\)\n");
    run.env.push_back("TMPDIR=" + temporary.path());
    const auto result = RunMiralux({"BW", "/J+", "/C=1"}, run);
    EXPECT_TRUE(result.out.ends_with(kNoPort)) << result.out;
    // The exit status is not checked, since this peer is never sent a page.
    peer.Finish();
    EXPECT_EQ(peer.Received(), "") << "nothing was sent";
  }
  // In binary frames the page arrives whole, in 8 data bits, detected or not.
  for (const bool detected : {true, false}) {
    SCOPED_TRACE(detected ? "detected" : "/SIL");
    NetworkPeer peer({"--listen", "ws://127.0.0.1:0"});
    const std::string com1 = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/?binary";
    RunOptions run = Run(com1);
    run.env.push_back("TMPDIR=" + temporary.path());
    // The list needs an option in this place either way; repeating /C=1 fills it without changing
    // the run.
    RunMiralux({"BW", "/J+", "/C=1", detected ? "/C=1" : "/SIL"}, run);
    EXPECT_EQ(peer.Finish(), 0);
    const std::string page = dir_.Read("BW.VDT");
    // Without a byte above 0x7F, a link that dropped the eighth bit would pass the comparison
    // below.
    ASSERT_NE(page.find('\xFF'), std::string::npos) << "the page holds 8-bit JPEG data";
    // With /SIL no probe is sent, so the stream begins at the opening.
    EXPECT_EQ(peer.Received(), (detected ? kProbe : "") + kOpening + page + kClosing);
  }
}

}  // namespace
}  // namespace miralux
