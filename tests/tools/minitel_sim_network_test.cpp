// The virtual Minitel at the other end of each kind of network link, with
// the program connecting to it (--listen, one run after another on the same
// port) or listening for it (--connect): it hears the probe, the page and
// the closing at its own speed and answers as on its serial line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/link_bytes.h"
#include "support/grey_pcx.h"
#include "support/minitel_sim.h"
#include "support/network_peer.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::MinitelSim;
using testing::MinitelSimOptions;
using testing::kClosing;
using testing::kOpening;
using testing::kProbe;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;


TEST(MinitelSimNetwork, ServesTheProgramOverEachKindOfLink) {
  struct Case {
    const char* what;
    bool sim_listens;
    std::string sim_url;  // {port}: the program's listening port
    std::string com1;     // empty: the URL the virtual Minitel gives
  };
  const Case cases[] = {
      {"tcp", true, "tcp://127.0.0.1:0", ""},
      {"ws, text frames", true, "ws://127.0.0.1:0/minitel", ""},
      {"ws, binary frames", true, "ws://127.0.0.1:0/?binary", ""},
      {"tcp, the program listening", false, "tcp://127.0.0.1:{port}", "tcp-listen://127.0.0.1:{port}"},
      {"ws, the program listening", false, "ws://127.0.0.1:{port}/", "ws-listen://127.0.0.1:{port}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string port = std::to_string(testing::FreeLoopbackPort());
    auto with_port = [&](std::string text) {
      const std::size_t at = text.find("{port}");
      if (at != std::string::npos) text.replace(at, 6, port);
      return text;
    };
    MinitelSimOptions options;
    options.network = {c.sim_listens ? "--listen" : "--connect", with_port(c.sim_url)};
    MinitelSim sim(options);
    ASSERT_TRUE(sim.started());
    ScratchDir dir;
    dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255, 90}, 12));
    RunOptions run = testing::InDir(dir);
    const std::string com1 = c.com1.empty() ? sim.device() : with_port(c.com1);
    run.env = {"MIRALUX_COM1=" + com1};
    run.expect_err = c.sim_listens ? "" : testing::kAnyText;  // a listener says where it listens
    RunMiralux({"BW", "/C=1,9600"}, run);
    const std::string page = dir.Read("BW.VDT");
    std::string expected = kProbe + kOpening + page + kClosing;
    if (c.sim_listens) {
      // The same port serves the next run.
      RunMiralux({"BW", "/ENV", "/C=1,9600"}, run);
      expected += kProbe + kOpening + page + kClosing;
    } else {
      EXPECT_TRUE(sim.WaitExit(5000)) << "a connecting terminal ends with its link";
      EXPECT_EQ(sim.exit_status(), 0);
    }
    EXPECT_TRUE(sim.WaitReceived(expected.size()));
    EXPECT_EQ(sim.Received(), expected);
    // Everything is heard at the terminal's speed: the program never changed it.
    EXPECT_EQ(sim.BytesOf("heard", 1200), expected);
    EXPECT_EQ(sim.BytesOf("sent", 1200), std::string("\x1B\x3A\x71\x64", 4) + (c.sim_listens ? "\x1B\x3A\x71\x64" : ""));
    EXPECT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("closed"); }));
  }
}

}  // namespace
}  // namespace miralux
