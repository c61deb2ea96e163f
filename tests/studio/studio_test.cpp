// miralux-studio as a browser and scripts use it: the real program started
// on a free loopback port, spoken to with cpp-httplib's client. The pages it
// offers are checked against what miralux writes with the command it shows,
// and its previews against miralux-view's pictures of those pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "studio/studio_process.h"
#include "support/minitel_sim.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr const char* kTokenHeader = "X-Miralux-Token";
const std::string kSample = std::string(MIRALUX_SAMPLES) + "/coffee.pcx";

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A string or number member of a flat JSON answer, its escapes undone.
std::string JsonField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "";
  std::size_t i = at + key.size();
  if (json[i] != '"') return json.substr(i, json.find_first_of(",}", i) - i);
  std::string text;
  for (++i; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\') {
      text += json[i];
      continue;
    }
    const char escaped = json[++i];
    if (escaped == 'n') {
      text += '\n';
    } else if (escaped == 'u') {
      text += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
    } else {
      text += escaped;
    }
  }
  return text;
}

class StudioTest : public ::testing::Test {
 protected:
  void Start(const StudioLaunch& launch = {}) {
    studio_ = std::make_unique<StudioProcess>(launch);
    ASSERT_TRUE(studio_->started());
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    // The studio ends cleanly and leaves no working file behind.
    ASSERT_EQ(studio_->Stop(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(studio_->tmpdir().path()));
  }

  std::unique_ptr<httplib::Client> Client(bool with_token = true) const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", studio_->port());
    client->set_read_timeout(120);
    if (with_token) client->set_default_headers({{kTokenHeader, studio_->token()}});
    return client;
  }

  httplib::Result Convert(const std::string& picture, const std::string& mode = "",
                          const std::string& options = "", const std::string& name = "coffee.pcx",
                          const httplib::MultipartFormDataItems& more = {}) const {
    httplib::MultipartFormDataItems form = {{"picture", picture, name, "application/octet-stream"},
                                            {"mode", mode, "", ""},
                                            {"options", options, "", ""}};
    form.insert(form.end(), more.begin(), more.end());
    return Client()->Post("/api/convert", form);
  }

  // Converts the sample; the answer's JSON.
  std::string ConvertSample(const std::string& mode, const std::string& options = "") const {
    const auto answer = Convert(ReadAll(kSample), mode, options);
    if (!answer || answer->status != 200) {
      ADD_FAILURE() << "conversion failed: " << (answer ? answer->body : httplib::to_string(answer.error()));
      return "";
    }
    return answer->body;
  }

  std::string Get(const std::string& address) const {
    const auto answer = Client()->Get(address);
    if (!answer || answer->status != 200) {
      ADD_FAILURE() << "GET " << address << ": " << (answer ? answer->body : httplib::to_string(answer.error()));
      return "";
    }
    return answer->body;
  }

  // Polls the sending of `id` until it is no longer under way: its last status.
  std::string SendingOutcome(const std::string& id) const {
    std::string status;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      status = Get("/api/send/" + id);
    } while (JsonField(status, "state") == "sending" && Clock::now() < deadline);
    return status;
  }

  std::unique_ptr<StudioProcess> studio_;
};

// The command line a conversion shows, run in a shell on the picture (the
// sample unless told) as a user would: the page it writes there.
std::string PageOfCommand(const std::string& command, const ScratchDir& dir, const std::string& page_name,
                          const std::string& picture = kSample, const std::string& name = "coffee.pcx") {
  std::filesystem::copy_file(picture, dir.File(name));
  RunOptions options = InDir(dir);
  options.program = "/bin/sh";
  const std::string build = std::filesystem::path(MIRALUX_BINARY).parent_path().string();
  options.env = {"PATH=" + build + ":/usr/bin:/bin"};
  RunMiralux({"-c", command}, options);
  return dir.Read(page_name);
}

TEST_F(StudioTest, EveryRequestNeedsTheTokenAndTheAddressItServes) {
  const std::string port = std::to_string(studio_->port());
  struct Case {
    const char* what;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", "/", {}, 403},
      {"a wrong token", "/?token=00000000000000000000000000000000", {}, 403},
      {"a token too short", "/?token=" + studio_->token().substr(1), {}, 403},
      {"the token in the query", "/?token=" + studio_->token(), {}, 200},
      {"the token in the header", "/studio.js", {{kTokenHeader, studio_->token()}}, 200},
      {"a foreign Host", "/?token=" + studio_->token(), {{"Host", "evil.example:" + port}}, 403},
      {"a name resolving anywhere", "/?token=" + studio_->token(), {{"Host", "127.0.0.1.evil.example:" + port}}, 403},
      {"another port", "/?token=" + studio_->token(), {{"Host", "127.0.0.1:1" + port}}, 403},
      {"localhost", "/?token=" + studio_->token(), {{"Host", "localhost:" + port}}, 200},
      {"an API call without token", "/api/page/00000000000000000000000000000000.vdt", {}, 403},
  };
  for (const Case& c : cases) {
    const auto answer = Client(false)->Get(c.path, c.headers);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what;
    if (c.status == 403) {
      EXPECT_THAT(JsonField(answer->body, "error"), ::testing::Not(::testing::IsEmpty())) << c.what;
    }
  }
  // A conversion without the token is refused before anything runs.
  httplib::MultipartFormDataItems form = {{"picture", ReadAll(kSample), "coffee.pcx", ""}};
  const auto answer = Client(false)->Post("/api/convert", form);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 403);
  EXPECT_TRUE(studio_->ConversionDirectories().empty());
}

TEST_F(StudioTest, APortInUseIsNotShared) {
  // A port given on the command line is that one or none.
  RunOptions options;
  options.program = MIRALUX_STUDIO_BINARY;
  options.expect_status = 1;
  options.expect_err = "miralux-studio: cannot listen on 127\\.0\\.0\\.1 port " + std::to_string(studio_->port()) +
                       " \\(taken, or not an address of this machine\\)\n";
  options.env = {"TMPDIR=" + studio_->tmpdir().path()};
  RunMiralux({"--port", std::to_string(studio_->port())}, options);
}

TEST_F(StudioTest, ThePageHasTheElementsScriptsRelyOn) {
  const std::string page = Get("/?token=" + studio_->token());
  for (const char* id : {"picture", "mode", "options", "preview", "bytes", "command", "download", "send"}) {
    EXPECT_THAT(page, HasSubstr("id=\"" + std::string(id) + "\"")) << id;
  }
  for (const char* mode : {"semigraphic", "drcs", "drcs-greys", "photo"}) {
    EXPECT_THAT(page, HasSubstr("<option value=\"" + std::string(mode) + "\"")) << mode;
  }
  EXPECT_THAT(page, HasSubstr("data-token=\"" + studio_->token() + "\""));
}

TEST_F(StudioTest, OptionsThatNameAFileAProgramOrAPortAreRefused) {
  const std::vector<std::string> refused = {
      "/C=1",          "/c:2,4800",     "/ENV",       "/SV=out",      "/EX=.CFG",  "/JEX=sh",
      "/JPA='-c id'",  "/JJ+",          "/JV+",       "/CFG",         "/LST",      "/CZ",
      "/?",            "OUTPUT",        "/tmp/x/OUT", "--",           "-h",        "/D+ /C=1",
      "/M0='a b' /SV=x", "/D+\t/C=1",      "/OR-\n/ENV",
  };
  const std::string picture = ReadAll(kSample);
  for (const std::string& options : refused) {
    const auto answer = Convert(picture, "semigraphic", options);
    ASSERT_TRUE(answer) << options;
    EXPECT_EQ(answer->status, 400) << options;
    EXPECT_THAT(JsonField(answer->body, "error"), HasSubstr("is ")) << options << ": " << answer->body;
  }
  for (const std::string& options : {std::string("/D+\0/C=1", 8), std::string(4097, ' ')}) {
    const auto answer = Convert(picture, "semigraphic", options);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << answer->body;
  }
  EXPECT_TRUE(studio_->ConversionDirectories().empty());
  // Options of the conversion itself pass, a quoted text with its spaces.
  for (const char* options : {"/L=,,70 /OR-", "/M0='Bonjour a tous' /D+ /MT=2", "/CSI+ /OV-"}) {
    const auto answer = Convert(picture, "semigraphic", options);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << options << ": " << answer->body;
  }
}

TEST_F(StudioTest, ABadUploadGetsAnErrorAndTheStudioServesOn) {
  const std::string sample = ReadAll(kSample);
  struct Case {
    const char* what;
    std::string picture;
    std::string mode;
    int status;
    std::string error;  // part of the answer's error; empty: any
  };
  std::string huge_header = sample.substr(0, 128);
  huge_header[8] = huge_header[9] = huge_header[10] = huge_header[11] = '\xFF';  // 65536 x 65536
  const std::vector<Case> cases = {
      {"an empty file", "", "", 400, "empty"},
      {"not a picture", "GIF? no, text\n", "", 422, "fichier PCX non reconnu"},
      {"a header cut short", sample.substr(0, 60), "drcs", 422, "fichier PCX non reconnu"},
      {"a PCX of 65536 x 65536 pixels", huge_header, "drcs", 422, ""},
      {"an unknown mode", sample, "ascii-art", 400, "unknown mode"},
  };
  for (const Case& c : cases) {
    const auto answer = Convert(c.picture, c.mode);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    EXPECT_THAT(JsonField(answer->body, "error"), HasSubstr(c.error)) << c.what;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json") << c.what;
  }
  // Larger than 50 MB: refused whole.
  const auto large = Convert(std::string((50u << 20) + 1, '\x0A'));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_THAT(JsonField(large->body, "error"), HasSubstr("50 MB"));
  // No picture at all.
  const auto none = Client()->Post("/api/convert", httplib::MultipartFormDataItems{{"mode", "drcs", "", ""}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  // None of them is kept, and a good picture still converts.
  EXPECT_TRUE(studio_->ConversionDirectories().empty());
  EXPECT_NE(JsonField(ConvertSample("drcs"), "id"), "");
}

TEST_F(StudioTest, TheDownloadIsWhatTheCommandShownWrites) {
  struct Case {
    std::string mode;
    std::string options;
    std::string mode_item;  // what the command must hold for the mode
  };
  const std::vector<Case> cases = {
      {"semigraphic", "", ""},
      {"drcs", "/L=,,60", "/D+"},
      {"drcs", "/MT=3 /M=4,2,30,20", "/D+"},
      {"drcs-greys", "", "/DG+"},
      {"semigraphic", "/M0='Bonjour a tous' /OR-", ""},
  };
  for (const Case& c : cases) {
    const std::string json = ConvertSample(c.mode, c.options);
    const std::string command = JsonField(json, "command");
    EXPECT_THAT(command, ::testing::StartsWith("miralux coffee.pcx"));
    EXPECT_THAT(command, HasSubstr(c.mode_item));
    const std::string page = Get(JsonField(json, "page"));
    ScratchDir dir;
    const std::string page_name = JsonField(json, "page_name");
    EXPECT_EQ(page, PageOfCommand(command, dir, page_name)) << command;
    EXPECT_EQ(JsonField(json, "bytes"), std::to_string(page.size()));
    // The display time at 1200 baud: ten bits a byte, 120 bytes a second.
    EXPECT_NEAR(std::stod(JsonField(json, "seconds")), page.size() / 120.0, 0.001);
    if (c.options.find("/MT=3") != std::string::npos) {
      ASSERT_NE(JsonField(json, "drcs"), "") << json;
      EXPECT_EQ(Get(JsonField(json, "drcs")), dir.Read(JsonField(json, "drcs_name")));
    } else {
      EXPECT_EQ(JsonField(json, "drcs"), "");
    }
  }
}

TEST_F(StudioTest, APreparationRunsTheCompanionFirst) {
  const std::string photo = std::string(MIRALUX_TEST_DATA) + "/photo.png";
  struct Case {
    std::string mode, options, fit, tones;
    std::string prep;  // the companion's command
  };
  const std::vector<Case> cases = {
      {"drcs", "", "fill", "linear",
       "miralux-prep photo.png photo_prep.pcx --for drcs --window 0,1,40,24 --fill --tones=linear"},
      {"semigraphic", "/M=4,,20,10 /L=,,30", "fit=7", "",
       "miralux-prep photo.png photo_prep.pcx --for semigraphic --window 4,1,20,10 --fit=7"},
      {"semigraphic", "", "", "minitel",
       "miralux-prep photo.png photo_prep.pcx --for semigraphic --window 0,1,40,24 --tones=minitel"},
      // The options choose the mode too: the preparation follows them.
      {"semigraphic", "/D+", "", "minitel",
       "miralux-prep photo.png photo_prep.pcx --for drcs --window 0,1,40,24 --tones=minitel"},
  };
  for (const Case& c : cases) {
    const auto answer = Convert(ReadAll(photo), c.mode, c.options, "photo.png",
                                {{"fit", c.fit, "", ""}, {"tones", c.tones, "", ""}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const std::string command = JsonField(answer->body, "command");
    EXPECT_THAT(command, ::testing::StartsWith(c.prep + " && miralux photo_prep.pcx"));
    ScratchDir dir;
    EXPECT_EQ(Get(JsonField(answer->body, "page")),
              PageOfCommand(command, dir, JsonField(answer->body, "page_name"), photo, "photo.png"))
        << command;
  }
  for (const auto& [field, value] : {std::pair{"fit", "crop"}, std::pair{"fit", "fit=8"}, std::pair{"tones", "sepia"}}) {
    const auto answer = Convert(ReadAll(photo), "", "", "photo.png", {{field, value, "", ""}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << field << "=" << value;
  }
}

TEST_F(StudioTest, TheUploadsNameIsMadeSafeForTheCommandLine) {
  struct Case {
    std::string browser_name;
    std::string picture;  // as it stands in the command
  };
  const std::vector<Case> cases = {
      {"coffee.pcx", "coffee.pcx"},
      {"../../etc/coffee.pcx", "coffee.pcx"},
      {"C:\\Users\\me\\My Coffee.PCX", "My_Coffee.PCX"},
      {"--D+.pcx", "D_.pcx"},
      {"/D+", "D_.pcx"},
      {"'; rm -rf ~'.pcx", "___rm_-rf___.pcx"},
      {".coffee", "coffee.pcx"},
      {"coffee", "coffee.pcx"},
      {"", "picture.pcx"},
      // A name the program would read as an option file or take for its
      // page: the picture's bytes name it.
      {"coffee.cfg", "coffee.pcx"},
      {"MIRALUX.CFG", "MIRALUX.pcx"},
      {"COFFEE.VDT", "COFFEE.pcx"},
      {"coffee.jpg", "coffee.pcx"},
  };
  const std::string picture = ReadAll(kSample);
  for (const Case& c : cases) {
    const auto answer = Convert(picture, "semigraphic", "", c.browser_name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << c.browser_name << ": " << answer->body;
    EXPECT_EQ(JsonField(answer->body, "command"), "miralux " + c.picture) << c.browser_name;
  }
}

TEST_F(StudioTest, ThePreviewIsMiraluxViewsPicture) {
  const std::string json = ConvertSample("drcs");
  ScratchDir dir;
  dir.Write("PAGE.VDT", Get(JsonField(json, "page")));
  struct Case {
    std::string query;
    std::vector<std::string> view_arguments;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"?t=5", {"--time", "5"}},
      {"?t=12.345&colour=1", {"--time", "12.345", "--colour"}},
      {"?colour=1", {"--colour"}},
      {"?t=0", {"--time", "0"}},
  };
  const std::string preview = JsonField(json, "preview");
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"PAGE.VDT", "VIEW.PNG"};
    arguments.insert(arguments.end(), c.view_arguments.begin(), c.view_arguments.end());
    RunOptions options = InDir(dir);
    options.program = MIRALUX_VIEW_BINARY;
    RunMiralux(arguments, options);
    const auto answer = Client()->Get(preview + c.query);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << c.query;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "image/png");
    EXPECT_TRUE(answer->body == dir.Read("VIEW.PNG")) << "the preview " << c.query << " differs";
  }
  for (const char* bad : {"?t=abc", "?t=-1", "?t=1.2345", "?colour=2"}) {
    const auto answer = Client()->Get(preview + bad);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << bad;
  }
  const auto unknown = Client()->Get("/api/preview/0123456789abcdef0123456789abcdef.png");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(StudioTest, TwentyConversionsAtOnceEachGetTheirOwnPage) {
  constexpr int kConversions = 20;
  const std::string modes[] = {"semigraphic", "drcs"};
  std::string expected[2];
  for (int m = 0; m < 2; ++m) {
    ScratchDir dir;
    expected[m] = PageOfCommand(std::string("miralux coffee.pcx") + (m == 1 ? " /D+" : ""), dir, "COFFEE.VDT");
  }
  const std::string picture = ReadAll(kSample);
  std::vector<std::string> pages(kConversions);
  std::vector<std::thread> threads;
  for (int i = 0; i < kConversions; ++i) {
    threads.emplace_back([&, i] {
      const auto answer = Convert(picture, modes[i % 2]);
      if (answer && answer->status == 200) {
        const auto page = Client()->Get(JsonField(answer->body, "page"));
        if (page && page->status == 200) pages[i] = page->body;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kConversions; ++i) EXPECT_TRUE(pages[i] == expected[i % 2]) << "conversion " << i;
  EXPECT_EQ(studio_->ConversionDirectories().size(), static_cast<std::size_t>(kConversions));
}

TEST_F(StudioTest, TheLastFiftyPagesAreKept) {
  constexpr int kConversions = 53;
  std::vector<std::string> ids(kConversions);
  // In order, so that the first three are the oldest.
  for (int i = 0; i < kConversions; ++i) ids[i] = JsonField(ConvertSample("semigraphic"), "id");
  EXPECT_EQ(studio_->ConversionDirectories().size(), 50u);
  for (int i = 0; i < kConversions; ++i) {
    const auto answer = Client()->Get("/api/page/" + ids[i] + ".vdt");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, i < 3 ? 404 : 200) << "conversion " << i;
  }
}

// The studio copied beside a stand-in converter, a shell script.
class StandInStudioTest : public StudioTest {
 protected:
  void SetUp() override {}
  void StartWith(const std::string& script, int processors = 0) {
    const std::filesystem::path studio = tools_.File("miralux-studio");
    std::filesystem::copy_file(MIRALUX_STUDIO_BINARY, studio);
    tools_.Write("miralux", "#!/bin/sh\n" + script);
    chmod(tools_.File("miralux").c_str(), 0755);
    StudioLaunch launch;
    launch.program = studio.string();
    launch.processors = processors;
    Start(launch);
  }
  ScratchDir tools_;
};

TEST_F(StandInStudioTest, NoMoreConversionsRunAtOnceThanTheMachineHasProcessors) {
  // Each run counts the runs beside it, takes its time and writes a page.
  const std::string running = tools_.File("running");
  std::filesystem::create_directory(running);
  StartWith("mkdir \"" + running + "/$$\"\n"
            "ls \"" + running + "\" | wc -l >> \"" + tools_.File("counts") + "\"\n"
            "sleep 0.3\n"
            "rmdir \"" + running + "/$$\"\n"
            "printf 'page' > COFFEE.VDT\n",
            2);
  constexpr int kConversions = 8;
  const std::string picture = ReadAll(kSample);
  std::atomic<int> converted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kConversions; ++i) {
    threads.emplace_back([&] {
      const auto answer = Convert(picture);
      if (answer && answer->status == 200) ++converted;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(converted, kConversions);
  std::istringstream counts(tools_.Read("counts"));
  int runs = 0;
  for (int count; counts >> count; ++runs) EXPECT_LE(count, 2);
  EXPECT_EQ(runs, kConversions);
}

TEST_F(StandInStudioTest, StoppingTheStudioStopsAConversionAndWhatItStarted) {
  // The converter starts a program of its own and waits for it.
  const std::string pid_file = tools_.File("pid");
  StartWith("sleep 30 &\necho $! > \"" + pid_file + "\"\nwait\n");
  std::thread conversion([&] { Convert(ReadAll(kSample)); });
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!tools_.Exists("pid") && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(tools_.Exists("pid"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pid written whole
  const pid_t sleeper = std::stoi(tools_.Read("pid"));
  const auto stopping = Clock::now();
  EXPECT_EQ(studio_->Stop(), 0);
  EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(10));
  conversion.join();
  // Killed, then reaped by the system: gone within a moment.
  const auto gone_by = Clock::now() + std::chrono::seconds(5);
  while (kill(sleeper, 0) == 0 && Clock::now() < gone_by) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(kill(sleeper, 0), 0) << "the converter's own child still runs";
}

class SendingStudioTest : public StudioTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.started());
    StudioLaunch launch;
    launch.arguments = {"--com", "3"};
    launch.env = {sim_.ComEntry(3)};
    Start(launch);
  }
  MinitelSim sim_;
};

TEST_F(SendingStudioTest, APageGoesToTheMinitelOnTheStudiosPort) {
  const std::string json = ConvertSample("semigraphic", "/M=0,1,20,12");
  const std::string id = JsonField(json, "id");
  const std::string page = Get(JsonField(json, "page"));
  const auto started = Client()->Post("/api/send/" + id);
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  // A second page waits until the first is sent.
  EXPECT_EQ(Client()->Post("/api/send/" + id)->status, 409);
  const std::string status = SendingOutcome(id);
  EXPECT_EQ(JsonField(status, "state"), "done") << status;
  EXPECT_EQ(JsonField(status, "percent"), "100");
  EXPECT_THAT(status, HasSubstr("\"Ok.\""));
  EXPECT_THAT(sim_.Received(), HasSubstr(page));
}

class UnpluggedStudioTest : public StudioTest {
 protected:
  void SetUp() override {
    StudioLaunch launch;  // the default port, COM 1, names a device that is not there
    launch.env = {"MIRALUX_COM1=" + tmp_.File("no-such-tty")};
    Start(launch);
  }
  ScratchDir tmp_;
};

TEST_F(UnpluggedStudioTest, APortThatCannotBeOpenedFailsTheSendingInTheProgramsWords) {
  const std::string id = JsonField(ConvertSample("semigraphic"), "id");
  const auto started = Client()->Post("/api/send/" + id);
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  const std::string status = SendingOutcome(id);
  EXPECT_EQ(JsonField(status, "state"), "failed") << status;
  EXPECT_THAT(status, HasSubstr("\"Pas de carte s\u00e9rie\"")) << status;
}

}  // namespace
}  // namespace miralux::testing
