// The time-outs of a reply, from both sides: a scripted terminal answers
// with its bytes at chosen moments, and the reply is taken or given up
// exactly as the per-byte time-out (4 ticks at 1200 baud, 3 at 4800) and the
// whole-reply time-out (four times that) say. Moments are set a little
// inside or outside a bound, so that the phase of the tick counter cannot
// change the outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link_test_bench.h"

namespace miralux::testing {
namespace {

using std::chrono::microseconds;

constexpr LineSettings k1200E71{96, 0x1A};
constexpr LineSettings k4800E71{24, 0x1A};

// One tick of the counter: 65536 / 1193182 s.
constexpr double kTickUs = 65536.0 * 1e6 / 1193182.0;
constexpr double kMarginUs = 25000;  // what separates a moment from a bound
constexpr double kCharacterAt1200Us = 10 * 1e6 / 1200;  // start, 7 data, parity, stop

// A byte of a reply and when it leaves the terminal, in ticks after the
// previous one (after the start of the reply for the first).
struct Timed {
  char byte;
  double after_ticks;
};

// Reply bytes spaced `gap` ticks apart, each with `fillers` 0x00 bytes
// spread evenly before it.
std::vector<Timed> Spaced(const std::string& bytes, double gap, int fillers = 0) {
  std::vector<Timed> timed;
  for (const char b : bytes) {
    for (int f = 0; f < fillers; ++f) timed.push_back({'\0', gap / (fillers + 1)});
    timed.push_back({b, fillers > 0 ? gap / (fillers + 1) : gap});
  }
  return timed;
}

// Queues the bytes on the peer at their moments from now.
void Schedule(ScriptedPeer& peer, const std::vector<Timed>& reply) {
  double at_us = 0;
  for (const Timed& t : reply) {
    at_us += t.after_ticks * kTickUs;
    peer.Send(std::string(1, t.byte), microseconds(static_cast<int64_t>(at_us)));
  }
}

class ReplyTimeoutTest : public LinkBench {
 protected:
  // Opens the port (no detection) with a terminal at `terminal` that only
  // answers what the test schedules.
  void Open(LineSettings terminal, uint8_t speed) {
    Plug(std::make_shared<ScriptedPeer>(terminal));
    settings_.SIL = 1;
    settings_.line_format = terminal.line_control;
    settings_.C.speed = speed;
    OpenLink(settings_, link_);
    ASSERT_TRUE(peer_->WaitHeard(kOpeningSequence.size(), std::chrono::milliseconds(2000)));
  }
};

TEST_F(ReplyTimeoutTest, EachByteMustComeWithinItsTimeOutAndTheWholeReplyWithinFourTimesIt) {
  const std::string reply = "\x1B\x3A\x71x";
  struct Case {
    const char* what;
    LineSettings terminal;
    uint8_t speed;
    std::vector<Timed> bytes;
    bool taken;
  };
  const double just_inside_3 = 3 - kMarginUs / kTickUs;
  const double just_past_3 = 3 + kMarginUs / kTickUs;
  const double just_past_4 = 4 + kMarginUs / kTickUs;
  const Case cases[] = {
      // 1200 baud: 4 ticks a byte, 16 for the reply.
      {"3 ticks a byte at 1200", k1200E71, kSpeed1200, Spaced(reply, just_inside_3), true},
      {"4 ticks a byte at 1200", k1200E71, kSpeed1200, Spaced(reply, just_past_4), false},
      {"5 ticks a byte at 1200", k1200E71, kSpeed1200, Spaced(reply, 5), false},
      {"the last byte alone late", k1200E71, kSpeed1200,
       {{'\x1B', 1}, {'\x3A', 1}, {'\x71', 1}, {'x', just_past_4}}, false},
      // 4800 baud: 3 ticks a byte.
      {"2 ticks a byte at 4800", k4800E71, kSpeed4800, Spaced(reply, 2), true},
      {"3 ticks a byte at 4800", k4800E71, kSpeed4800, Spaced(reply, just_past_3), false},
      // Fillers are skipped and do not restart a byte's time-out.
      {"fillers between bytes in time", k1200E71, kSpeed1200, Spaced(reply, just_inside_3, 2), true},
      {"fillers between bytes too late", k1200E71, kSpeed1200, Spaced(reply, just_past_4, 3), false},
      // A reply that restarts: ESC ESC 0x3A 0x71 x matches from the second ESC.
      {"a restart in time", k1200E71, kSpeed1200, Spaced("\x1B" + reply, just_inside_3), true},
      // Every byte in time, but eight of them take 20 ticks: past the 16 of the reply.
      {"restarts beyond the whole reply's time", k1200E71, kSpeed1200,
       Spaced("\x1B\x3A\x1B\x3A" + reply, 2.5), false},
      {"the same restarts faster", k1200E71, kSpeed1200, Spaced("\x1B\x3A\x1B\x3A" + reply, 1.5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.terminal, c.speed);
    const uint16_t timeout = ReplyTimeout(c.speed);
    ASSERT_EQ(timeout, c.speed == kSpeed1200 ? 4 : 3);
    Schedule(*peer_, c.bytes);
    std::string got;
    EXPECT_EQ(ReceiveReply(link_, kProbeReply, timeout, static_cast<uint16_t>(4 * timeout), &got), c.taken);
    if (c.taken) {
      EXPECT_EQ(got, reply);
    }
    CloseLink(link_);
  }
}

TEST_F(ReplyTimeoutTest, DetectionSucceedsOrGivesUpAsTheTimeOutsSay) {
  // A terminal at 1200 baud that answers the probe with 3 (in time) or 4
  // ticks a byte (too late). It hears only 1200 baud, so a probe that is not
  // answered in time leaves the other speeds to try, in vain.
  struct Case {
    double gap;
    int16_t result;
  };
  for (const Case& c : {Case{3 - kMarginUs / kTickUs, 0}, Case{4 + kMarginUs / kTickUs, -1}}) {
    SCOPED_TRACE(c.gap);
    Open(k1200E71, kSpeed1200);
    auto answered = std::make_shared<int>(0);
    auto heard = std::make_shared<std::string>();
    peer_->SetResponder([c, answered, heard](ScriptedPeer& self, uint8_t byte) {
      // The probe ends with four 0x00 after ESC 0x39 0x70: answer after the last.
      *heard += static_cast<char>(byte);
      if (heard->ends_with(std::string("\x1B\x39\x70\0\0\0\0", 7))) {
        heard->clear();
        ++*answered;
        // The byte timer starts when the last probe byte enters the wire and
        // the first reply byte counts once it is through: both characters'
        // time on the line (10 bits at 1200 baud each) comes off its gap.
        std::vector<Timed> reply = Spaced("\x1B\x3A\x71x", c.gap);
        reply.front().after_ticks -= 2 * kCharacterAt1200Us / kTickUs;
        Schedule(self, reply);
      }
    });
    EXPECT_EQ(DetectSpeed(settings_, link_, kSpeed1200), c.result);
    EXPECT_EQ(*answered, 1) << "the terminal heard one probe at its speed";
    ClearTransmit(link_.port);
    CloseLink(link_);
  }
}

}  // namespace
}  // namespace miralux::testing
