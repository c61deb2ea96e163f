// The studio's pieces on their own: the child runner and its time limit,
// the console lines kept of a program's progress, the checking of the
// options a page sends, the shell words of the command shown, the seconds
// of a preview, the percentage of a sending and the places pages are sent
// to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <thread>

#include "external/converter.h"
#include "miralux-studio/child_process.h"
#include "miralux-studio/console_lines.h"
#include "miralux-studio/conversion.h"
#include "miralux-studio/line_time.h"
#include "miralux-studio/option_items.h"
#include "miralux-studio/json_text.h"
#include "miralux-studio/page_sending.h"
#include "miralux-studio/send_target.h"
#include "miralux-studio/studio_options.h"
#include "miralux-studio/zip_archive.h"
#include "support/run_program.h"

namespace miralux::studio {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Clock = std::chrono::steady_clock;

ChildRequest Shell(const std::string& script, const std::string& directory = "/") {
  ChildRequest request;
  request.argv = {"/bin/sh", "-c", script};
  request.directory = directory;
  return request;
}

TEST(ChildProcessTest, RunsInItsDirectoryWithNothingOnItsInput) {
  // Like the studio, the test ignores SIGPIPE; its children must not.
  signal(SIGPIPE, SIG_IGN);
  testing::ScratchDir dir;
  // SigIgn: the signals it starts ignoring (not SIGPIPE: it is the system's again).
  ChildRequest request = Shell("pwd; cat; echo \"$STUDIO_TEST\"; grep SigIgn /proc/self/status; echo oops >&2; exit 3",
                               dir.path());
  request.environment = {"STUDIO_TEST=given"};
  ChildRegistry registry;
  const ChildResult result = RunChild(request, registry);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 3);
  const std::string start = dir.path() + "\ngiven\nSigIgn:\t";
  ASSERT_EQ(result.out.substr(0, start.size()), start);
  const uint64_t ignored = std::stoull(result.out.substr(start.size()), nullptr, 16);
  EXPECT_EQ(ignored & (uint64_t{1} << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored: " << result.out;
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_TRUE(registry.groups.empty());
  signal(SIGPIPE, SIG_DFL);
}

TEST(ChildProcessTest, APastItsTimeChildIsStoppedWithWhatItStarted) {
  testing::ScratchDir dir;
  ChildRequest request = Shell("sleep 30 & echo $!; wait", dir.path());
  request.time_limit = std::chrono::milliseconds(300);
  ChildRegistry registry;
  const auto start = Clock::now();
  const ChildResult result = RunChild(request, registry);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_status, -1);
  const pid_t sleeper = std::stoi(result.out);
  const auto gone_by = Clock::now() + std::chrono::seconds(5);
  while (kill(sleeper, 0) == 0 && Clock::now() < gone_by) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(kill(sleeper, 0), 0) << "the child's own child still runs";
}

TEST(ChildProcessTest, NothingStartsOnceTheStudioEnds) {
  ChildRegistry registry;
  StopAllChildren(registry);
  const ChildResult result = RunChild(Shell("true"), registry);
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.error.empty());
}

TEST(ConsoleLinesTest, KeepsWhatStaysOnScreen) {
  struct Case {
    std::string written;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one\ntwo\n", {"one", "two"}},
      {"no end", {"no end"}},
      {"\n\n  \nword  \n", {"word"}},
      // A counter rewritten with backspaces, then the line cleared.
      {"Ligne 1  \b\b\b2  \b\b\b3\r" + std::string(79, ' ') + "\rdone\n", {"done"}},
      // A backspace steps over a whole UTF-8 character.
      {"n\xC2\xB0\b\bx\n", {"x\xC2\xB0"}},
      {"abc\rX\n", {"Xbc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleLines(c.written), c.lines) << c.written;
  EXPECT_THAT(ProgramLines("MIRALUX  2.4  Images\nImage 'A.PCX'\n"), ElementsAre("Image 'A.PCX'"));
  EXPECT_THAT(ProgramLines("fichier PCX non reconnu\n"), ElementsAre("fichier PCX non reconnu"));
}

TEST(OptionItemsTest, ItemsAreSplitAsTheProgramSplitsThem) {
  EXPECT_THAT(OptionItems("  /D+   /L=,,70 "), ElementsAre("/D+", "/L=,,70"));
  EXPECT_THAT(OptionItems("/M0='a /C=1 b' /OR-"), ElementsAre("/M0='a /C=1 b'", "/OR-"));
  EXPECT_THAT(OptionItems(""), IsEmpty());
}

TEST(OptionItemsTest, WhatNamesAFileAProgramOrAPortIsRefused) {
  struct Case {
    std::string item;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"/C=1", true},       {"/c:2", true},        {"/C", true},          {"/CSI+", false},
      {"/CF=0", false},     {"/CT=7", false},      {"/CGT=2,'x'", false}, {"/ENV", true},
      {"/env+", true},      {"/SV=out", true},     {"/EX=.CFG", true},    {"/JEX=sh", true},
      {"/JPA=-x-", true},   {"/JJ", true},         {"/JV-", true},        {"/J+", false},
      {"/JQ=40", false},    {"/CFG", true},        {"/CFGX", true},       {"/LST", true},
      {"/CZ", true},        {"/?", true},          {"/D+", false},        {"/M0='/C=1'", false},
      {"NAME", true},       {"/tmp/out/P", true},  {"/SV=/tmp", true},    {"/JCP='a/b'", false},
      {"--", true},         {"-h", true},          {"/EXX", false},
  };
  for (const Case& c : cases) {
    const std::string refusal = RefusedItem({"/D+", c.item});
    if (c.refused) {
      EXPECT_THAT(refusal, HasSubstr("'" + c.item + "'")) << c.item;
    } else {
      EXPECT_EQ(refusal, "") << c.item;
    }
  }
}

TEST(ShellWordTest, QuotesWhatTheShellWouldRead) {
  struct Case {
    std::string argument;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"/L=,,70", "/L=,,70"},
      {"coffee.pcx", "coffee.pcx"},
      {"/M0='Bonjour'", "'/M0='\\''Bonjour'\\'''"},
      {"a b", "'a b'"},
      {"$HOME", "'$HOME'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellWord(c.argument), c.word) << c.argument;
}

TEST(LineTimeTest, SecondsOfAPreview) {
  struct Case {
    std::string text;
    bool read;
    int64_t ms;
  };
  const std::vector<Case> cases = {
      {"0", true, 0},        {"12", true, 12000},     {"2.5", true, 2500},  {"3.125", true, 3125},
      {"86400", true, 86400000}, {"86401", false, 0}, {"1.2345", false, 0}, {"-1", false, 0},
      {"", false, 0},        {".5", false, 0},        {"5.", false, 0},     {"1e3", false, 0},
  };
  for (const Case& c : cases) {
    int64_t ms = -1;
    EXPECT_EQ(ParseSeconds(c.text, ms), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
  // 120 characters a second at 1200 baud: the 120th byte is there after a second.
  EXPECT_EQ(viewer::BytesShownAfter(1000, 1200), 120u);
  EXPECT_EQ(viewer::BytesShownAfter(999, 1200), 119u);
  EXPECT_DOUBLE_EQ(DisplaySeconds(4520, 1200), 4520 / 120.0);
  EXPECT_DOUBLE_EQ(DisplaySeconds(4520, 9600), 4520 / 960.0);
}

TEST(PageSendingTest, ThePercentageIsTheLastTheProgramWrote) {
  EXPECT_EQ(LastPercent(""), 0);
  EXPECT_EQ(LastPercent("Codes envoy\xC3\xA9s ...   0%   \b-\b\\ \b\b\b\b\b\b\b\b 85%   \b|"), 85);
  EXPECT_EQ(LastPercent("100%"), 100);
}

TEST(SendTargetTest, ACommandLineNamesAPortOrANetworkLinkEachWithASpeed) {
  struct Case {
    std::string text;
    std::string com;   // the /C value
    std::string link;  // COM 1's wire
    bool listener;
    std::string name;  // as the page shows it
  };
  const std::vector<Case> cases = {
      {"1", "1", "", false, "COM 1"},
      {"2,4800", "2,4800", "", false, "COM 2 at 4800 baud"},
      {"tcp://192.168.1.20:23", "1", "tcp://192.168.1.20:23", false, "tcp://192.168.1.20:23"},
      {"ws://[::1]:8080/minitel?binary,9600", "1,9600", "ws://[::1]:8080/minitel?binary", false,
       "ws://[::1]:8080/minitel?binary at 9600 baud"},
      {"wss://gateway.example:443/", "1", "wss://gateway.example:443/", false, "wss://gateway.example:443/"},
      {"tcp-listen://:2323", "1", "tcp-listen://:2323", true, "tcp-listen://:2323"},
      {"ws-listen://0.0.0.0:8081,1200", "1,1200", "ws-listen://0.0.0.0:8081", true,
       "ws-listen://0.0.0.0:8081 at 1200 baud"},
  };
  for (const Case& c : cases) {
    SendTarget target;
    std::string error;
    ASSERT_TRUE(ParseSendTarget(c.text, target, error)) << c.text << ": " << error;
    EXPECT_EQ(target.com, c.com) << c.text;
    EXPECT_EQ(target.link, c.link) << c.text;
    EXPECT_EQ(target.listener, c.listener) << c.text;
    EXPECT_EQ(TargetName(target), c.name) << c.text;
  }
  // The command line's listener is the user's: the studio's environment rules it.
  SendTarget listener;
  std::string error;
  ASSERT_TRUE(ParseSendTarget("tcp-listen://0.0.0.0:2323", listener, error));
  EXPECT_THAT(TargetEnvironment(listener), ElementsAre("MIRALUX_COM1=tcp-listen://0.0.0.0:2323"));
  SendTarget port;
  ASSERT_TRUE(ParseSendTarget("3", port, error));
  EXPECT_THAT(TargetEnvironment(port), IsEmpty());
}

TEST(SendTargetTest, TheCommandLineRefusesWhatIsNeitherInOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string forms =
      "tcp://HOST:PORT, ws://HOST:PORT/PATH, wss://..., tcp-listen://[ADDR]:PORT, ws-listen://[ADDR]:PORT";
  const std::vector<Case> cases = {
      {{"--com", "0"}, "--com: '0' is neither a port number with an optional speed (1, 2,4800) nor a network link (" +
                           forms + ")"},
      {{"--com=2,300"}, "--com: '2,300' is neither a port number with an optional speed (1, 2,4800) nor a network "
                        "link (" + forms + ")"},
      {{"--com", "tcp://127.0.0.1"}, "--com: no port in 'tcp://127.0.0.1'"},
      {{"--com", "/dev/ttyUSB0"}, "--com: '/dev/ttyUSB0' is neither a port number with an optional speed (1, "
                                  "2,4800) nor a network link (" + forms + ")"},
  };
  for (const Case& c : cases) {
    StudioOptions options;
    std::string error;
    EXPECT_FALSE(ParseStudioOptions(c.arguments, options, error)) << c.arguments.back();
    EXPECT_EQ(error, c.error);
  }
  StudioOptions options;
  std::string error;
  ASSERT_TRUE(ParseStudioOptions({"--com", "ws://127.0.0.1:8080/,4800"}, options, error)) << error;
  EXPECT_EQ(options.com.link, "ws://127.0.0.1:8080/");
  EXPECT_EQ(options.com.com, "1,4800");
}

TEST(SendTargetTest, ThePageNamesANetworkLinkAndListensOnLoopbackOnly) {
  struct Case {
    std::string text;
    std::string error;  // empty: taken
  };
  const std::vector<Case> cases = {
      {"tcp://192.168.1.20:23", ""},
      {"ws-listen://127.0.0.1:0", ""},
      {"tcp-listen://[::1]:2323,4800", ""},
      {"tcp-listen://0.0.0.0:2323",
       "the page may listen on a loopback address only (listening on 0.0.0.0 would let other machines connect; set "
       "MIRALUX_LISTEN_ANY=1 to allow it when starting the studio with --com)"},
      {"ws-listen://192.168.1.5:8081,9600",
       "the page may listen on a loopback address only (listening on 192.168.1.5 would let other machines connect; "
       "set MIRALUX_LISTEN_ANY=1 to allow it when starting the studio with --com)"},
      {"2", "the page sends to a network link only (tcp://HOST:PORT, ws://HOST:PORT/PATH, wss://..., "
            "tcp-listen://[ADDR]:PORT, ws-listen://[ADDR]:PORT, a speed after a comma), not '2'; the serial port is "
            "the studio's --com"},
      {"/dev/ttyS0", "the page sends to a network link only (tcp://HOST:PORT, ws://HOST:PORT/PATH, wss://..., "
                     "tcp-listen://[ADDR]:PORT, ws-listen://[ADDR]:PORT, a speed after a comma), not '/dev/ttyS0'; "
                     "the serial port is the studio's --com"},
      {"tcp://127.0.0.1:23\nX", "a link's name holds no control character"},
      {std::string("tcp://127.0.0.1:23\0", 19), "a link's name holds no control character"},
      {"tcp://h\xFF:23", "a link's name is UTF-8"},
      {"tcp://" + std::string(1000, 'a') + ":23", "a link's name has at most 1000 bytes"},
  };
  for (const Case& c : cases) {
    SendTarget target;
    std::string error;
    const bool taken = ParsePageTarget(c.text, target, error);
    EXPECT_EQ(taken, c.error.empty()) << c.text << ": " << error;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Whatever the studio's environment allows, the page's listener is the
  // program's loopback one.
  SendTarget target;
  std::string error;
  ASSERT_TRUE(ParsePageTarget("tcp-listen://127.0.0.1:2323,9600", target, error)) << error;
  EXPECT_EQ(target.com, "1,9600");
  EXPECT_THAT(TargetEnvironment(target),
              ElementsAre("MIRALUX_COM1=tcp-listen://127.0.0.1:2323", "MIRALUX_LISTEN_ANY=0"));
}

TEST(PageSendingTest, TheUnansweredWarningNamesTheLinkOrThePortsDevice) {
  const std::vector<std::string> unanswered = {"Minitel NON DETECTE !!!", "Ok."};
  SendTarget link;
  std::string error;
  ASSERT_TRUE(ParseSendTarget("tcp://127.0.0.1:2323,4800", link, error));
  EXPECT_EQ(UnansweredWarning(unanswered, link),
            "no Minitel answered on tcp://127.0.0.1:2323: the page went out, but nothing may have shown it; is the "
            "Minitel on, and connected to that link?");
  EXPECT_EQ(UnansweredWarning({"Ok."}, link), "");
}

}  // namespace
}  // namespace miralux::studio

namespace miralux::studio {
namespace {

TEST(JsonTextTest, AnswersStayUtf8WhateverTheBytes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"/M0=\xFF\xFE", "\"/M0=\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},                  // cut short
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xF0\x9F\x93\xB7 a\"\n", "\"\xF0\x9F\x93\xB7 a\\\"\\n\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(OptionItemsTest, WhatMakesNoPageToShowIsRefusedButItsOffForm) {
  for (const char* item : {"/T+", "/T", "/PCX+", "/pcx"}) EXPECT_THAT(RefusedItem({item}), HasSubstr(item));
  for (const char* item : {"/T-", "/PCX-", "/TT=3", "/TP-"}) EXPECT_EQ(RefusedItem({item}), "") << item;
}

TEST(ZipArchiveTest, TheCrcIsZipsAndNamesAreTakenOnce) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the check value of CRC-32
  const std::string zip = ZipArchive({{"A.VDT", "ab"}, {"A.VDT", "cd"}});
  EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
  EXPECT_NE(zip.find("A-2.VDT"), std::string::npos);
  EXPECT_EQ(zip.substr(zip.size() - 22, 4), "PK\x05\x06");
}

}  // namespace
}  // namespace miralux::studio
