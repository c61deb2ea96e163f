// The virtual Minitel, driven through its pseudo-terminal as the program's
// serial port would drive it: line speeds set with termios, the program's
// probe and speed command written, the replies and the record checked.
#include "support/minitel_sim.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/link_bytes.h"
#include "support/png_read_back.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// The program's sequences.
const std::string kSpeedStatusRequest = "\x1b\x39\x74"s;
std::string SpeedCommand(char code) { return "\0\0\0\0\x1b\x3a\x6b"s + code; }
// The terminal's replies: status (ESC 0x3A 0x71) and speed status
// (ESC 0x3A 0x75), each with the terminal's speed byte.
std::string StatusReply(char speed_byte) { return "\x1b\x3a\x71"s + speed_byte; }
std::string SpeedReply(char speed_byte) { return "\x1b\x3a\x75"s + speed_byte; }

// Speed bytes: bit 6 set, then the rate twice (receive, send) in three bits:
// 2 for 300, 4 for 1200, 6 for 4800, 7 for 9600 baud.
constexpr char k300 = 0x52;   // 1 010 010
constexpr char k1200 = 0x64;  // 1 100 100
constexpr char k4800 = 0x76;  // 1 110 110
constexpr char k9600 = 0x7F;  // 1 111 111

// How long a test waits to be sure that no reply comes.
constexpr int kSilenceMs = 300;

// The test's end of the line: the pseudo-terminal's slave, opened as the
// program opens its serial port.
class TestLine {
 public:
  explicit TestLine(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~TestLine() { Close(); }
  TestLine(const TestLine&) = delete;
  TestLine& operator=(const TestLine&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  void SetSpeed(speed_t speed, bool seven_bits_even_parity = false) {
    termios settings{};
    ASSERT_EQ(tcgetattr(fd_, &settings), 0);
    cfmakeraw(&settings);
    if (seven_bits_even_parity) {
      settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB;
    }
    cfsetospeed(&settings, speed);
    cfsetispeed(&settings, speed);
    // A pseudo-terminal keeps 8 data bits without parity whatever it is
    // asked; when that is the only change asked, Linux refuses it (EINVAL).
    // The speed is what must hold.
    const int result = tcsetattr(fd_, TCSANOW, &settings);
    if (!seven_bits_even_parity) {
      ASSERT_EQ(result, 0) << std::strerror(errno);
    }
    termios now{};
    ASSERT_EQ(tcgetattr(fd_, &now), 0);
    ASSERT_EQ(cfgetospeed(&now), speed);
  }

  termios Settings() const {
    termios settings{};
    tcgetattr(fd_, &settings);
    return settings;
  }

  void Send(const std::string& bytes) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && Clock::now() < deadline) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd entry{fd_, POLLOUT, 0};
        poll(&entry, 1, 10);
      }
    }
    ASSERT_EQ(done, bytes.size());
  }

  // What arrives until `count` bytes have come or `timeout_ms` has passed.
  std::string Read(std::size_t count, int timeout_ms) {
    std::string bytes;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (bytes.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  std::string Reply() { return Read(4, 3000); }
  std::string Silence() { return Read(SIZE_MAX, kSilenceMs); }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

MinitelSimOptions At(int32_t speed, int32_t highest = 9600) {
  MinitelSimOptions options;
  options.speed = speed;
  options.highest = highest;
  return options;
}

// Sends bytes and waits until the terminal has received them all and
// journalled them as heard or as garbage (it journals after recording).
void SendAndWait(TestLine& line, const MinitelSim& sim, const std::string& bytes) {
  const std::size_t total = sim.Received().size() + bytes.size();
  line.Send(bytes);
  ASSERT_TRUE(sim.WaitUntil([&] {
    return sim.BytesOf("heard").size() + sim.BytesOf("garbage").size() >= total;
  })) << sim.JournalText();
}

// The terminal journals a reply as sent once it has written it: the reply can
// reach the line a moment before its journal line is there.
void WaitUntilJournalledAsSent(const MinitelSim& sim, const std::string& reply) {
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.BytesOf("sent").size() >= reply.size(); }))
      << sim.JournalText();
}

TEST(MinitelSim, GivesARawLineAtItsOwnSpeed) {
  MinitelSim sim(At(4800));
  ASSERT_TRUE(sim.started());
  EXPECT_THAT(sim.device(), ::testing::StartsWith("/dev/pts/"));
  TestLine line(sim.device());
  ASSERT_TRUE(line.is_open());
  const termios settings = line.Settings();
  EXPECT_EQ(cfgetospeed(&settings), B4800);
  EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(sim.ComEntry(2), "MIRALUX_COM2=" + sim.device());
}

TEST(MinitelSim, AnswersTheProbeAndTheSpeedStatusAtItsOwnSpeed) {
  struct Case {
    int32_t baud;
    speed_t line_speed;
    char speed_byte;
    bool seven_bits_even_parity;  // the format cannot be seen on the line
  };
  const Case cases[] = {
      {300, B300, k300, false},
      {1200, B1200, k1200, false},
      {1200, B1200, k1200, true},
      {4800, B4800, k4800, false},
      {9600, B9600, k9600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    MinitelSim sim(At(c.baud));
    ASSERT_TRUE(sim.started());
    TestLine line(sim.device());
    line.SetSpeed(c.line_speed, c.seven_bits_even_parity);
    line.Send(kProbe);
    EXPECT_EQ(line.Reply(), StatusReply(c.speed_byte));
    line.Send(kSpeedStatusRequest);
    EXPECT_EQ(line.Reply(), SpeedReply(c.speed_byte));
    EXPECT_EQ(line.Silence(), "");
  }
}

TEST(MinitelSim, BytesAtAnotherSpeedAreRecordedButNotRead) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  for (const auto& [line_speed, baud] : {std::pair{B9600, 9600}, {B4800, 4800}, {B2400, 2400}}) {
    SCOPED_TRACE(baud);
    line.SetSpeed(line_speed);
    SendAndWait(line, sim, kProbe);
    EXPECT_EQ(line.Silence(), "");
    EXPECT_EQ(sim.BytesOf("garbage", baud), kProbe);
  }
  line.SetSpeed(B1200);
  line.Send(kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
  EXPECT_EQ(sim.Received(), kProbe + kProbe + kProbe + kProbe);
  EXPECT_EQ(sim.BytesOf("heard"), kProbe);
}

TEST(MinitelSim, NoiseBreaksASequenceButAPauseDoesNot) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  // ESC 0x39, a byte at 9600, then 0x70: not a probe.
  line.SetSpeed(B1200);
  SendAndWait(line, sim, "\x1b\x39"s);
  line.SetSpeed(B9600);
  SendAndWait(line, sim, "\x70"s);
  line.SetSpeed(B1200);
  SendAndWait(line, sim, "\x70"s);
  EXPECT_EQ(line.Silence(), "");
  // The same probe in three writes at one speed is one probe.
  SendAndWait(line, sim, "\0\0\x1b"s);
  SendAndWait(line, sim, "\x39"s);
  line.Send("\x70\0"s);
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
}

TEST(MinitelSim, ObeysTheSpeedCommandUpToItsHighestSpeed) {
  struct Case {
    int32_t speed, highest;
    speed_t line_before;
    char code;             // in the speed command
    speed_t line_after;    // the line speed the terminal then listens at
    char speed_byte_after;
    bool obeyed;           // obeyed: the reply goes at the new speed, refused: at the old one
  };
  const Case cases[] = {
      {1200, 9600, B1200, k9600, B9600, k9600, true},
      {1200, 9600, B1200, k4800, B4800, k4800, true},
      {1200, 4800, B1200, k9600, B1200, k1200, false},  // above the highest speed
      {1200, 1200, B1200, k4800, B1200, k1200, false},
      {9600, 9600, B9600, k1200, B1200, k1200, true},   // back down
      {4800, 4800, B4800, k300, B300, k300, true},
      {1200, 9600, B1200, 0x41, B1200, k1200, false},   // no such speed
      {1200, 9600, B1200, k1200, B1200, k1200, false},  // already there: answered at that speed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " highest " + std::to_string(c.highest) + " code " +
                 std::to_string(c.code));
    MinitelSim sim(At(c.speed, c.highest));
    ASSERT_TRUE(sim.started());
    TestLine line(sim.device());
    line.SetSpeed(c.line_before);
    line.Send(SpeedCommand(c.code));
    if (c.obeyed) {
      // The reply leaves at the new speed, which this line is not at yet.
      EXPECT_EQ(line.Silence(), "");
      ASSERT_TRUE(sim.WaitUntil([&] { return !sim.BytesOf("lost").empty(); }));
      EXPECT_EQ(sim.BytesOf("lost"), SpeedReply(c.speed_byte_after));
    } else {
      EXPECT_EQ(line.Reply(), SpeedReply(c.speed_byte_after));
      EXPECT_EQ(line.Silence(), "");
    }
    line.SetSpeed(c.line_after);
    line.Send(kProbe);
    EXPECT_EQ(line.Reply(), StatusReply(c.speed_byte_after));
  }
}

TEST(MinitelSim, FollowsTheProgramsDetectionAndJournalsEachStep) {
  // A terminal at 1200 and 9600 wanted: the probe at 9600 fails, the probe at
  // 1200 answers, the speed command 0x7F goes at 1200, the probe at 9600
  // answers; at the end the speed command 0x64 goes at 9600.
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B9600);
  SendAndWait(line, sim, kProbe);
  EXPECT_EQ(line.Silence(), "");
  line.SetSpeed(B1200);
  line.Send(kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
  line.Send(SpeedCommand(k9600));
  // The reply leaves at 9600 while the line is still at 1200: the line
  // follows only once the terminal has journalled it lost.
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("lost 9600 1b 3a 75 7f"); })) << sim.JournalText();
  line.SetSpeed(B9600);
  line.Send(kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k9600));
  line.Send(SpeedCommand(k1200));
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("lost 1200 1b 3a 75 64"); })) << sim.JournalText();
  EXPECT_EQ(line.Silence(), "");
  const std::string probe = "00 00 00 00 1b 39 70 00 00 00 00";
  EXPECT_EQ(sim.JournalText(),
            "garbage 9600 " + probe + "\n"
            "heard 1200 " + probe + "\n"
            "sent 1200 1b 3a 71 64\n"
            "heard 1200 00 00 00 00 1b 3a 6b 7f\n"
            "speed 9600\n"
            "lost 9600 1b 3a 75 7f\n"
            "heard 9600 " + probe + "\n"
            "sent 9600 1b 3a 71 7f\n"
            "heard 9600 00 00 00 00 1b 3a 6b 64\n"
            "speed 1200\n"
            "lost 1200 1b 3a 75 64\n");
}

TEST(MinitelSim, SilentTerminalObeysButNeverAnswers) {
  MinitelSimOptions options = At(1200);
  options.silent = true;
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B1200);
  line.Send(kProbe + SpeedCommand(k4800));
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("speed 4800"); }));
  line.SetSpeed(B4800);
  SendAndWait(line, sim, kProbe);
  EXPECT_EQ(line.Silence(), "");
  EXPECT_EQ(sim.BytesOf("heard", 4800), kProbe);
  EXPECT_EQ(sim.BytesOf("sent"), "");
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.BytesOf("withheld", 4800).size() == 8; }));
  EXPECT_EQ(sim.BytesOf("withheld", 1200), StatusReply(k1200));
  EXPECT_EQ(sim.BytesOf("withheld", 4800), SpeedReply(k4800) + StatusReply(k4800));
}

TEST(MinitelSim, SlowTerminalAnswersLateAndItsLateReplyIsLostAtAnotherSpeed) {
  MinitelSimOptions options = At(1200);
  options.reply_delay_ms = 400;
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B1200);

  const auto sent = Clock::now();
  line.Send(kProbe);
  EXPECT_EQ(line.Read(4, 250), "");
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(400));

  // The program gave up and moved on to 4800 before the reply came.
  SendAndWait(line, sim, kProbe);
  line.SetSpeed(B4800);
  EXPECT_EQ(line.Read(SIZE_MAX, 700), "");
  ASSERT_TRUE(sim.WaitUntil([&] { return !sim.BytesOf("lost").empty(); })) << sim.JournalText();
  EXPECT_EQ(sim.BytesOf("lost", 1200), StatusReply(k1200));

  // A speed command takes effect only after the delay: until then the
  // terminal still listens at 1200.
  line.SetSpeed(B1200);
  SendAndWait(line, sim, SpeedCommand(k4800));
  line.SetSpeed(B4800);
  SendAndWait(line, sim, kProbe);
  EXPECT_EQ(sim.BytesOf("garbage", 4800), kProbe);
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("speed 4800"); }));
  // Its reply to the command leaves at 4800, which the line is at by now.
  EXPECT_EQ(line.Reply(), SpeedReply(k4800));
  line.Send(kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k4800));
}

TEST(MinitelSim, ReadsResetRollModeAndTransparency) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B1200);
  const std::string opening = "\x1b\x39\x7f\x11"s;
  const std::string closing = "\x1b\x39\x7f"s;
  const std::string roll_on = "\x1b\x3a\x69\x43"s;
  const std::string roll_off = "\x1b\x3a\x6a\x43"s;
  const std::string transparent4 = "\x1b\x3a\x66\x04"s;  // the next 4 bytes are not read
  const std::string transparent3 = "\x1b\x3a\x66\x03"s;
  line.Send(opening + roll_on + "\x0c\x0a"s + transparent4 + roll_off + transparent3 +
            "\x1b\x39\x70"s + roll_off + closing + kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
  EXPECT_EQ(line.Silence(), "");
  WaitUntilJournalledAsSent(sim, StatusReply(k1200));
  std::vector<std::string> others;
  for (const SimEvent& event : sim.Journal()) {
    if (event.kind != "heard") others.push_back(event.kind);
  }
  EXPECT_THAT(others, ElementsAre("reset", "roll on", "roll off", "reset", "sent"));
}

TEST(MinitelSim, RecordsEveryByteInOrder) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  std::string all_values;
  for (int b = 0; b < 256; ++b) all_values += static_cast<char>(b);
  std::string long_block;
  for (int i = 0; i < 20000; ++i) long_block += static_cast<char>(0x20 + i % 0x60);
  line.SetSpeed(B1200);
  SendAndWait(line, sim, all_values);
  line.SetSpeed(B9600);
  SendAndWait(line, sim, "\x1b\x39\x70"s);
  line.SetSpeed(B1200);
  SendAndWait(line, sim, long_block);
  EXPECT_EQ(sim.Received(), all_values + "\x1b\x39\x70"s + long_block);
  EXPECT_EQ(sim.BytesOf("heard"), all_values + long_block);
  EXPECT_EQ(sim.BytesOf("garbage", 9600), "\x1b\x39\x70"s);
}

TEST(MinitelSim, EndsWhenTheOtherSideClosesIfAsked) {
  MinitelSimOptions options = At(1200);
  options.exit_on_close = true;
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  {
    TestLine line(sim.device());
    line.SetSpeed(B1200);
    line.Send("ABC");
  }
  ASSERT_TRUE(sim.WaitExit(3000));
  EXPECT_EQ(sim.exit_status(), 0);
  EXPECT_EQ(sim.Received(), "ABC");  // written just before closing, still received
  EXPECT_TRUE(sim.HasJournalLine("closed"));
}

// The program opens its port raw with CLOCAL, 7 data bits and even parity.
bool OpenAsTheProgramDoes(TestLine& line) {
  termios settings = line.Settings();
  cfmakeraw(&settings);
  settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARODD)) | CLOCAL | CREAD | CS7 | PARENB;
  cfsetospeed(&settings, B1200);
  cfsetispeed(&settings, B1200);
  return tcsetattr(line.fd(), TCSANOW, &settings) == 0;
}

TEST(MinitelSim, OtherwiseWaitsForTheLineToBeOpenedAgainAsItFirstWas) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  // Each run of the program finds the line at the terminal's speed and can
  // set it as the first did (a request that changes only the format would be
  // refused), whatever the run before left on it.
  const std::string sent[] = {"ABC", "DEF"};
  const speed_t left_at[] = {B4800, B1200};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TestLine line(sim.device());
    ASSERT_TRUE(line.is_open());
    const termios settings = line.Settings();
    EXPECT_EQ(cfgetospeed(&settings), B1200);
    EXPECT_TRUE(OpenAsTheProgramDoes(line));
    line.SetSpeed(left_at[run]);
    SendAndWait(line, sim, sent[run]);
    line.Close();
    ASSERT_TRUE(sim.WaitUntil([&] { return sim.Journal().back().kind == "closed"; }));
    EXPECT_FALSE(sim.WaitExit(100));
  }
  TestLine line(sim.device());
  EXPECT_TRUE(OpenAsTheProgramDoes(line));
  line.Send(kProbe);
  EXPECT_EQ(line.Reply(), StatusReply(k1200));
  WaitUntilJournalledAsSent(sim, StatusReply(k1200));
  EXPECT_EQ(sim.Received(), "ABC" "DEF" + kProbe);
  // The terminal journals a reply just after writing it.
  ASSERT_TRUE(sim.WaitUntil([&] { return !sim.BytesOf("sent").empty(); })) << sim.JournalText();
  std::vector<std::string> others;
  for (const SimEvent& event : sim.Journal()) {
    if (event.kind != "heard" && event.kind != "garbage") others.push_back(event.kind);
  }
  EXPECT_THAT(others, ElementsAre("closed", "open", "closed", "open", "sent"));
}

TEST(MinitelSim, EndsAfterTheIdleTimeWhichInputPostpones) {
  MinitelSimOptions options = At(1200);
  options.idle_exit_s = 1;
  const auto start = Clock::now();
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  SendAndWait(line, sim, "A");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(sim.WaitExit(0));  // 1.3 s after the start, 0.7 s after the input
  ASSERT_TRUE(sim.WaitExit(5000));
  EXPECT_EQ(sim.exit_status(), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(MinitelSim, EndsCleanlyOnATerminationSignal) {
  MinitelSim sim(At(1200));
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  SendAndWait(line, sim, "page");
  const auto asked = Clock::now();
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
  EXPECT_EQ(sim.Received(), "page");
}

TEST(MinitelSim, WritesTheScreenItShowsWhenTheLineCloses) {
  ScratchDir dir;
  MinitelSimOptions options = At(1200);
  options.screen_path = dir.File("screen.png");
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B1200);
  // FF, SO, a mosaic space on blue at (0, 1), one on white at (1, 1).
  SendAndWait(line, sim, "\x0c\x0e\x1b\x54\x20\x1b\x57\x20"s);
  // An FF at another speed is noise: it does not clear the screen.
  line.SetSpeed(B9600);
  SendAndWait(line, sim, "\x0c"s);
  line.Close();
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("screen " + options.screen_path); }))
      << sim.JournalText();
  // Blue shows at 40 % of white on a monochrome Minitel; row 0 is black.
  const PngReadBack back = ReadPngPixels(options.screen_path, {{4, 15}, {12, 15}, {4, 5}});
  if (!back.available) GTEST_SKIP() << "neither /usr/bin/python3 with PIL nor ImageMagick can read PNG here";
  EXPECT_EQ(back.size, "320,250");
  EXPECT_THAT(back.pixels, ElementsAre(RgbText(102, 102, 102), RgbText(255, 255, 255), RgbText(0, 0, 0)));
}

TEST(MinitelSim, AScreenNameTakenByAFifoIsLeftAlone) {
  ScratchDir dir;
  MinitelSimOptions options = At(1200);
  options.screen_path = dir.File("screen.png");
  ASSERT_EQ(::mkfifo(options.screen_path.c_str(), 0644), 0);
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  TestLine line(sim.device());
  line.SetSpeed(B1200);
  SendAndWait(line, sim, "\x0c"s);
  line.Close();
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.HasJournalLine("screen not written: not a regular file"); }))
      << sim.JournalText();
  EXPECT_EQ(std::filesystem::status(options.screen_path).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(MinitelSim, RejectsBadOptions) {
  RunOptions run;
  run.program = MinitelSimOptions::SimProgram();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--speed=2400"}, "minitel-sim: --speed takes 300, 1200, 4800 or 9600, not '2400'\n"},
      {{"--highest=fast"}, "minitel-sim: --highest takes 300, 1200, 4800 or 9600, not 'fast'\n"},
      {{"--speed=9600", "--highest=4800"},
       "minitel-sim: the speed (9600) is above the highest speed (4800)\n"},
      {{"--reply-delay=-5"},
       "minitel-sim: --reply-delay takes milliseconds from 0 to 600000, not '-5'\n"},
      {{"--idle-exit=86401"}, "minitel-sim: --idle-exit takes seconds from 0 to 86400, not '86401'\n"},
      {{"--record="}, "minitel-sim: --record needs a file name\n"},
      {{"--screen="}, "minitel-sim: --screen needs a file name\n"},
      {{"--silent=yes"}, "minitel-sim: unknown option '--silent=yes'\n"},
      {{"/dev/ttyS0"}, "minitel-sim: unknown option '/dev/ttyS0'\n"},
      {{"--listen"}, "minitel-sim: --listen needs a URL\n"},
      {{"--listen", "wss://127.0.0.1:0"},
       "minitel-sim: --listen takes tcp://ADDR:PORT or ws://ADDR:PORT/PATH, not 'wss://127.0.0.1:0'\n"},
      {{"--connect=tcp-listen://:23"}, "minitel-sim: --connect takes tcp://, ws:// or wss://, not 'tcp-listen://:23'\n"},
      {{"--connect", "tcp://host"}, "minitel-sim: --connect: no port in 'tcp://host'\n"},
      {{"--listen", "tcp://0.0.0.0:23"},
       "minitel-sim: --listen: listening on 0.0.0.0 would let other machines connect; set MIRALUX_LISTEN_ANY=1 "
       "to allow it\n"},
      {{"--listen=tcp://127.0.0.1:0", "--connect=tcp://h:1"}, "minitel-sim: only one of --listen and --connect, once\n"},
  };
  run.expect_status = 2;
  run.expect_err = kAnyText;  // compared below
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramResult result = RunMiralux(c.args, run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
  run.expect_status = 0;
  run.expect_err.clear();
  const ProgramResult help = RunMiralux({"--help"}, run);
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, ::testing::StartsWith("Usage: minitel-sim [options]\n"));
  EXPECT_THAT(help.out, ::testing::HasSubstr("\n  --version          show the version\n"));
  const ProgramResult version = RunMiralux({"--version"}, run);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "minitel-sim 2.4\n");
}

TEST(MinitelSim, ReportsAFileItCannotCreate) {
  RunOptions run;
  run.program = MinitelSimOptions::SimProgram();
  run.expect_status = 1;
  run.expect_err = kAnyText;  // compared below
  const ProgramResult result = RunMiralux({"--record=/nonexistent/dir/record"}, run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "minitel-sim: cannot create '/nonexistent/dir/record': No such file or directory\n");
}

}  // namespace
}  // namespace miralux::testing
