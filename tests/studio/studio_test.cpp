// miralux-studio as a browser and scripts use it: the real program started
// on a free loopback port, spoken to with cpp-httplib's client. The pages it
// offers are checked against what miralux writes with the command it shows,
// and its previews against miralux-view's pictures of those pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "external/converter.h"
#include "studio/studio_process.h"
#include "support/minitel_sim.h"
#include "support/network_peer.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr const char* kTokenHeader = "X-Miralux-Token";
const std::string kSample = std::string(MIRALUX_SAMPLES) + "/coffee.pcx";
constexpr std::size_t kKeptAfterOthers = 50;  // conversions the studio keeps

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
      {"no token: the login page", "/", {}, 401},
      {"a wrong token", "/?token=00000000000000000000000000000000", {}, 401},
      {"a token too short", "/?token=" + studio_->token().substr(1), {}, 401},
      {"a wrong token for the API", "/studio.js?token=00000000000000000000000000000000", {}, 403},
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
    if (c.status == 401) {
      EXPECT_THAT(answer->body, HasSubstr("<form method=\"post\" action=\"/login\">")) << c.what;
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
      {"semigraphic-colour", "/M=4,2,30,20", "/CO+"},
      {"drcs-colour", "", "/DG+ /CO+"},
  };
  for (const Case& c : cases) {
    const std::string json = ConvertSample(c.mode, c.options);
    const std::string command = JsonField(json, "command");
    EXPECT_THAT(command, ::testing::StartsWith("miralux coffee.pcx"));
    EXPECT_THAT(command, HasSubstr(c.mode_item));
    // The program's option files have no say.
    EXPECT_THAT(command, ::testing::EndsWith(" /CZ"));
    const std::string page = Get(JsonField(json, "page"));
    ScratchDir dir;
    const std::string page_name = JsonField(json, "page_name");
    EXPECT_EQ(page, PageOfCommand(command, dir, page_name)) << command;
    std::string drcs;
    if (c.options.find("/MT=3") != std::string::npos) {
      ASSERT_NE(JsonField(json, "drcs"), "") << json;
      drcs = Get(JsonField(json, "drcs"));
      EXPECT_EQ(drcs, dir.Read(JsonField(json, "drcs_name")));
      EXPECT_FALSE(drcs.empty());
    } else {
      EXPECT_EQ(JsonField(json, "drcs"), "");
    }
    // The figures count what goes on the line: the .DRC file, then the page.
    EXPECT_EQ(JsonField(json, "bytes"), std::to_string(page.size() + drcs.size()));
    // The display time at 1200 baud: ten bits a byte, 120 bytes a second.
    EXPECT_NEAR(std::stod(JsonField(json, "seconds")), (page.size() + drcs.size()) / 120.0, 0.001);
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
      // A page in colour is prepared in the picture's colours, by the mode or by /CO+.
      {"semigraphic-colour", "", "fill", "",
       "miralux-prep photo.png photo_prep.pcx --for semigraphic --window 0,1,40,24 --fill --colour"},
      {"semigraphic", "/CO+ /M=2,3,30,20", "fit", "",
       "miralux-prep photo.png photo_prep.pcx --for semigraphic --window 2,3,30,20 --fit --colour"},
      {"drcs-colour", "", "fill", "",
       "miralux-prep photo.png photo_prep.pcx --for drcs --window 0,1,40,24 --fill --colour"},
      // /CO+ without /DG+ makes no DRCS page in colour: the preparation is a grey one.
      {"drcs", "/CO+", "fit", "linear",
       "miralux-prep photo.png photo_prep.pcx --for drcs --window 0,1,40,24 --fit --tones=linear"},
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
  // A PCX upload whose name has 8 letters or more: the prepared file is its
  // own file, not the upload it looks like in 8.3.
  const auto plain = Convert(ReadAll(kSample), "semigraphic", "", "landscape.pcx");
  const auto prepared = Convert(ReadAll(kSample), "semigraphic", "", "landscape.pcx", {{"tones", "linear", "", ""}});
  ASSERT_TRUE(plain && prepared);
  ASSERT_EQ(prepared->status, 200) << prepared->body;
  EXPECT_NE(Get(JsonField(plain->body, "page")), Get(JsonField(prepared->body, "page")));
  for (const auto& [field, value] : {std::pair{"fit", "crop"}, std::pair{"fit", "fit=8"}, std::pair{"tones", "sepia"}}) {
    const auto answer = Convert(ReadAll(photo), "", "", "photo.png", {{field, value, "", ""}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << field << "=" << value;
  }
  const auto toned = Convert(ReadAll(photo), "semigraphic-colour", "", "photo.png",
                             {{"fit", "fit", "", ""}, {"tones", "minitel", "", ""}});
  ASSERT_TRUE(toned);
  EXPECT_EQ(toned->status, 400);
  EXPECT_EQ(JsonField(toned->body, "error"),
            "the tones are a grey page's: a page in colour takes the picture's own colours");
}

TEST_F(StudioTest, TheCommandNamesTheUsersOwnFile) {
  struct Case {
    std::string browser_name;
    std::string file;  // as the command names it, quoted for the shell
  };
  const std::vector<Case> cases = {
      {"coffee.pcx", "coffee.pcx"},
      {"../../etc/coffee.pcx", "coffee.pcx"},
      // The user's own name, whatever the shell would make of it.
      {"C:\\Users\\me\\My Coffee.PCX", "My Coffee.PCX"},
      {"caf\u00e9 cr\u00e8me.pcx", "caf\u00e9 cr\u00e8me.pcx"},
      {"'; rm -rf ~'.pcx", "'; rm -rf ~'.pcx"},
      {"$(id).pcx", "$(id).pcx"},
      // What would read as an option, a hidden file or a directory does not.
      {"--D+.pcx", "__D+.pcx"},
      {"/D+", "D+.pcx"},
      {".coffee", "_coffee.pcx"},
      {"a:b.pcx", "a_b.pcx"},
      {std::string("bad\xff\x01.pcx"), "bad__.pcx"},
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
    ASSERT_EQ(answer->status, 200) << c.browser_name << ": " << answer->body;
    const std::string command = JsonField(answer->body, "command");
    EXPECT_EQ(command, "miralux " + ShellWord(c.file) + " /CZ") << c.browser_name;
    // The command, run in a shell on the file named so, writes the page offered.
    ScratchDir dir;
    EXPECT_EQ(Get(JsonField(answer->body, "page")),
              PageOfCommand(command, dir, JsonField(answer->body, "page_name"), kSample, c.file))
        << command;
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

TEST_F(StudioTest, AColourPageIsTheCommandsAndItsPreviewIsMiraluxViewsInColour) {
  // A colour picture the program prepares itself (miralux-prep --colour).
  const std::string photo = std::string(MIRALUX_TEST_DATA) + "/photo.png";
  const auto colour = Convert(ReadAll(photo), "semigraphic-colour", "", "photo.png");
  const auto grey = Convert(ReadAll(photo), "semigraphic", "", "photo.png");
  ASSERT_TRUE(colour && grey);
  ASSERT_EQ(colour->status, 200) << colour->body;
  ASSERT_EQ(grey->status, 200) << grey->body;
  const std::string command = JsonField(colour->body, "command");
  EXPECT_EQ(command, "miralux photo.png /CO+ /CZ");
  ScratchDir dir;
  const std::string page = Get(JsonField(colour->body, "page"));
  EXPECT_EQ(page, PageOfCommand(command, dir, JsonField(colour->body, "page_name"), photo, "photo.png"));
  EXPECT_NE(page, Get(JsonField(grey->body, "page"))) << "the colour page is the grey one";
  // Its preview in colour is miralux-view --colour's picture, at any time.
  dir.Write("PAGE.VDT", page);
  for (const std::vector<std::string>& view : {std::vector<std::string>{"--colour"}, {"--colour", "--time", "2.5"}}) {
    std::vector<std::string> arguments = {"PAGE.VDT", "VIEW.PNG"};
    arguments.insert(arguments.end(), view.begin(), view.end());
    RunOptions options = InDir(dir);
    options.program = MIRALUX_VIEW_BINARY;
    RunMiralux(arguments, options);
    const std::string query = view.size() == 1 ? "?colour=1" : "?t=2.5&colour=1";
    EXPECT_TRUE(Get(JsonField(colour->body, "preview") + query) == dir.Read("VIEW.PNG"))
        << "the preview " << query << " differs";
  }
  EXPECT_FALSE(Get(JsonField(colour->body, "preview")) == Get(JsonField(colour->body, "preview") + "?colour=1"))
      << "the colour preview is the grey one";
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

// Pages sent to minitel-sim on the network, the link named by the page (the
// form field `to`) or by the studio's --com.
class NetworkSendingStudioTest : public StudioTest {
 protected:
  void SetUp() override {}  // each case starts its own studio

  // Starts sending `id` to `to` (empty: the studio's own target); the answer.
  httplib::Result StartSending(const std::string& id, const std::string& to, bool with_token = true) const {
    httplib::Params form;
    if (!to.empty()) form.emplace("to", to);
    return Client(with_token)->Post("/api/send/" + id, form);
  }
};

TEST_F(NetworkSendingStudioTest, APageGoesToAMinitelOnEachKindOfLink) {
  const std::string probe("\x00\x00\x00\x00\x1B\x39\x70\x00\x00\x00\x00", 11);
  const std::string opening = "\x1B\x39\x7F\x11";
  const std::string closing = "\x1B\x39\x7F";
  struct Case {
    const char* what;
    bool sim_listens;         // else minitel-sim connects to the program
    std::string sim_url;      // {port}: a free port
    std::string studio_com;   // --com; {sim}: the URL minitel-sim gives
    std::string to;           // the page's field
    std::string shown;        // the sending's "to"
  };
  const Case cases[] = {
      {"tcp, named by the page", true, "tcp://127.0.0.1:0", "", "{sim}", "{sim}"},
      {"ws text frames, named by the page, at 4800 baud", true, "ws://127.0.0.1:0/minitel", "", "{sim},4800",
       "{sim} at 4800 baud"},
      {"ws binary frames, the studio's --com", true, "ws://127.0.0.1:0/?binary", "{sim}", "", "{sim}"},
      {"the page's listener", false, "tcp://127.0.0.1:{port}", "", "tcp-listen://127.0.0.1:{port}",
       "tcp-listen://127.0.0.1:{port}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string port = std::to_string(FreeLoopbackPort());
    std::string sim_url;
    auto filled = [&](std::string text) {
      for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{port}", port}, {"{sim}", sim_url}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
      }
      return text;
    };
    MinitelSimOptions options;
    options.network = {c.sim_listens ? "--listen" : "--connect", filled(c.sim_url)};
    MinitelSim sim(options);
    ASSERT_TRUE(sim.started());
    sim_url = sim.device();
    StudioLaunch launch;
    if (!c.studio_com.empty()) launch.arguments = {"--com", filled(c.studio_com)};
    Start(launch);
    const std::string json = ConvertSample("semigraphic", "/M=0,1,8,4");  // a page of a second or so
    const std::string id = JsonField(json, "id");
    const std::string page = Get(JsonField(json, "page"));
    const auto started = StartSending(id, filled(c.to));
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 202) << started->body;
    const std::string status = SendingOutcome(id);
    EXPECT_EQ(JsonField(status, "state"), "done") << status;
    EXPECT_EQ(JsonField(status, "percent"), "100");
    EXPECT_EQ(JsonField(status, "to"), filled(c.shown));
    if (!c.sim_listens) {
      EXPECT_THAT(status, HasSubstr("\"miralux: listening on tcp-listen://127.0.0.1:" + port + "\""));
    }
    // The Minitel heard the probe, the opening, the page byte for byte and the closing.
    const std::string expected = probe + opening + page + closing;
    EXPECT_TRUE(sim.WaitReceived(expected.size()));
    EXPECT_EQ(sim.Received(), expected);
  }
}

TEST_F(NetworkSendingStudioTest, ALinkThePageMayNotNameIsRefusedAndNothingIsSent) {
  MinitelSimOptions options;
  options.network = {"--listen", "tcp://127.0.0.1:0"};
  MinitelSim sim(options);
  ASSERT_TRUE(sim.started());
  StudioLaunch launch;
  launch.env = {"MIRALUX_LISTEN_ANY=1"};  // the user's own, for the command line only
  Start(launch);
  const std::string id = JsonField(ConvertSample("semigraphic", "/M=0,1,4,2"), "id");
  struct Case {
    std::string to;
    std::string error;
  };
  const Case cases[] = {
      {"tcp://127.0.0.1", "no port in 'tcp://127.0.0.1'"},
      {"ws://127.0.0.1:99999/", "port '99999' out of range in 'ws://127.0.0.1:99999/' (1 to 65535)"},
      {"gopher://127.0.0.1:70", "unknown kind of link 'gopher://' in 'gopher://127.0.0.1:70' (tcp://, ws://, wss://, "
                                 "tcp-listen:// or ws-listen://)"},
      {"/dev/ttyS0", "the page sends to a network link only (tcp://HOST:PORT, ws://HOST:PORT/PATH, wss://..., "
                     "tcp-listen://[ADDR]:PORT, ws-listen://[ADDR]:PORT, a speed after a comma), not '/dev/ttyS0'; "
                     "the serial port is the studio's --com"},
      {"tcp-listen://0.0.0.0:2323",
       "the page may listen on a loopback address only (listening on 0.0.0.0 would let other machines connect; set "
       "MIRALUX_LISTEN_ANY=1 to allow it when starting the studio with --com)"},
  };
  for (const Case& c : cases) {
    const auto answer = StartSending(id, c.to);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << c.to;
    EXPECT_EQ(JsonField(answer->body, "error"), c.error);
  }
  // Without the token no page makes the studio connect anywhere.
  const auto stranger = StartSending(id, sim.device(), false);
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->status, 403);
  EXPECT_EQ(JsonField(Get("/api/send/" + id), "state"), "none");
  EXPECT_EQ(sim.Received(), "");
}

}  // namespace
}  // namespace miralux::testing

namespace miralux::testing {
namespace {

// A raw HTTP exchange on a new connection: what the studio answers to
// `request`, up to its closing of the connection.
std::string RawExchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  pollfd wait{fd, POLLIN, 0};
  while (poll(&wait, 1, 20000) > 0) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

TEST_F(StudioTest, TheLoginSetsACookieForTheStudioAlone) {
  const std::string port = std::to_string(studio_->port());
  const std::string cookie = "miralux_studio_" + port;
  // A wrong token: the login again, with why.
  auto client = Client(false);
  const auto wrong = client->Post("/login", "token=0123456789abcdef0123456789abcdef",
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_THAT(wrong->body, HasSubstr("That token is not the studio's."));
  EXPECT_FALSE(wrong->has_header("Set-Cookie"));
  // The right one: a cookie only this origin's own requests carry, no script reads.
  const auto right = client->Post("/login", "token=" + studio_->token(), "application/x-www-form-urlencoded");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 303);
  EXPECT_EQ(right->get_header_value("Location"), "/");
  EXPECT_EQ(right->get_header_value("Set-Cookie"),
            cookie + "=" + studio_->token() + "; Path=/; HttpOnly; SameSite=Strict");
  // The page itself sets it too.
  const auto page = client->Get("/?token=" + studio_->token());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Set-Cookie"), right->get_header_value("Set-Cookie"));
  // With the cookie, the studio answers (here: no such page); with another
  // studio's cookie, or a wrong value, it refuses.
  const std::string id = "/api/page/0123456789abcdef0123456789abcdef.vdt";
  EXPECT_EQ(client->Get(id, {{"Cookie", "other=1; " + cookie + "=" + studio_->token()}})->status, 404);
  EXPECT_EQ(client->Get(id, {{"Cookie", "miralux_studio_1=" + studio_->token()}})->status, 403);
  EXPECT_EQ(client->Get(id, {{"Cookie", cookie + "=0123456789abcdef0123456789abcdef"}})->status, 403);
}

TEST_F(StudioTest, TwoHostHeadersAreRefused) {
  const std::string host = "127.0.0.1:" + std::to_string(studio_->port());
  const std::string answer =
      RawExchange(studio_->port(), "GET /?token=" + studio_->token() + " HTTP/1.1\r\nHost: " + host +
                                       "\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 400 "));
  EXPECT_THAT(answer, HasSubstr("\"error\":\"a request names one Host\""));
}

TEST_F(StudioTest, SlowClientsDoNotHoldTheStudio) {
  // 70 connections (more than the studio has serving threads) that send
  // their headers slower than the deadline allows, and never end them.
  constexpr int kSlow = 70;
  constexpr auto kHeadDeadline = std::chrono::seconds(5);  // the studio's
  constexpr auto kMargin = std::chrono::seconds(3);
  std::vector<int> slow;
  const auto opened = Clock::now();
  for (int i = 0; i < kSlow; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(studio_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    send(fd, "GET / HTTP/1.1\r\nX-Slow: ", 24, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (const int fd : slow) send(fd, "a", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  // A token holder is served meanwhile.
  const auto answer = Client()->Get("/?token=" + studio_->token());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // Each slow connection was ended at its deadline, well before its
  // trickle would have ended anything (the 6 beyond the serving threads
  // waited for one first).
  int closed = 0;
  for (const int fd : slow) {
    char buffer[512];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          opened + 2 * kHeadDeadline + kMargin - Clock::now());
      pollfd wait{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      if (recv(fd, buffer, sizeof buffer, 0) <= 0) {
        ++closed;
        break;
      }
    }
  }
  trickling = false;
  trickle.join();
  for (const int fd : slow) close(fd);
  EXPECT_EQ(closed, kSlow);
}

TEST_F(StudioTest, APictureIsUploadedOnceAndConvertedByItsId) {
  httplib::MultipartFormDataItems form = {{"picture", ReadAll(kSample), "coffee.pcx", "application/octet-stream"}};
  const auto uploaded = Client()->Post("/api/picture", form);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 200) << uploaded->body;
  const std::string picture = JsonField(uploaded->body, "picture");
  EXPECT_EQ(JsonField(uploaded->body, "name"), "coffee.pcx");
  EXPECT_EQ(JsonField(uploaded->body, "bytes"), std::to_string(ReadAll(kSample).size()));
  const auto by_id = [&](const std::string& mode) {
    return Client()->Post("/api/convert", httplib::MultipartFormDataItems{{"picture", picture, "", ""},
                                                                          {"mode", mode, "", ""}});
  };
  // Each conversion's page is its command's; the picture is held once.
  for (const char* mode : {"semigraphic", "drcs"}) {
    const auto answer = by_id(mode);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(JsonField(answer->body, "picture"), picture);
    ScratchDir dir;
    const std::string command = JsonField(answer->body, "command");
    EXPECT_EQ(Get(JsonField(answer->body, "page")), PageOfCommand(command, dir, JsonField(answer->body, "page_name")));
  }
  EXPECT_EQ(studio_->ConversionDirectories("picture").size(), 1u);
  // Once its last conversion is forgotten, the picture goes with it.
  for (std::size_t i = 0; i < kKeptAfterOthers; ++i) ConvertSample("semigraphic");
  const auto gone = by_id("semigraphic");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(JsonField(gone->body, "picture_gone"), "true");
  const auto unknown = Client()->Post("/api/convert", httplib::MultipartFormDataItems{
                                                          {"picture", "0123456789abcdef0123456789abcdef", "", ""}});
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(StudioTest, FailuresSayTheProgramsCauseFirst) {
  ScratchDir dir;
  const std::string jpeg = dir.File("coffee.jpg");
  RunOptions options;
  options.program = "/usr/bin/convert";
  RunMiralux({kSample, jpeg}, options);
  RunMiralux({kSample, "-type", "TrueColor", dir.File("c24.pcx")}, options);
  struct Case {
    const char* what;
    std::string picture, name, options;
    int status;
    std::string error;  // the whole error shown
  };
  const std::vector<Case> cases = {
      {"a JPEG cut short", ReadAll(jpeg).substr(0, 5000), "cut.jpg", "", 422,
       "damaged or truncated picture (Premature end of JPEG file)"},
      {"a PCX in true colours", ReadAll(dir.File("c24.pcx")), "c24.pcx", "", 422,
       "a 24-bit PCX picture \u2014 choose a preparation to convert it through miralux-prep"},
      {"a syntax error", ReadAll(kSample), "coffee.pcx", "/L=,,abc", 422,
       "Syntaxe incorrecte =>   /L=,,abc   ... sur la ligne de commandes"},
      {"black above white", ReadAll(kSample), "coffee.pcx", "/L=60,40", 400,
       "the black limit (60 %) must be below the white limit (40 %)"},
      {"a test run", ReadAll(kSample), "coffee.pcx", "/T+", 400,
       "'/T+' is refused: a test run writes no page for the studio to show"},
      {"a PCX re-save", ReadAll(kSample), "coffee.pcx", "/PCX+", 400,
       "'/PCX+' is refused: it saves the picture as a PCX file, not a page the studio can show"},
  };
  for (const Case& c : cases) {
    const auto answer = Convert(c.picture, "", c.options, c.name);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    EXPECT_EQ(JsonField(answer->body, "error"), c.error) << c.what;
    EXPECT_THAT(answer->body, ::testing::Not(HasSubstr(studio_->tmpdir().path()))) << c.what;
  }
  // A photo page's report names the run's files, never the studio's directories.
  const auto photo = Convert(ReadAll(jpeg), "photo", "", "coffee.jpg");
  ASSERT_TRUE(photo);
  ASSERT_EQ(photo->status, 200) << photo->body;
  EXPECT_THAT(photo->body, ::testing::Not(HasSubstr(studio_->tmpdir().path())));
  EXPECT_THAT(JsonField(photo->body, "report"), HasSubstr("convert pcx:MIRALUX.PCX -colorspace Gray"));
  EXPECT_EQ(JsonField(photo->body, "photo"), "true");
  EXPECT_NE(JsonField(photo->body, "program_seconds"), "");
}

TEST_F(StudioTest, AnMt3PageIsPreviewedAfterItsDrcsFile) {
  const std::string json = ConvertSample("drcs", "/MT=3");
  ScratchDir dir;
  dir.Write("BOTH.VDT", Get(JsonField(json, "drcs")) + Get(JsonField(json, "page")));
  RunOptions options = InDir(dir);
  options.program = MIRALUX_VIEW_BINARY;
  RunMiralux({"BOTH.VDT", "VIEW.PNG"}, options);
  EXPECT_TRUE(Get(JsonField(json, "preview")) == dir.Read("VIEW.PNG"));
}

TEST_F(StudioTest, SaveSettingsGivesThePicturesOptionFile) {
  const std::string json = ConvertSample("drcs", "/L=,,60 /M=2,2,30,20");
  const auto answer = Client()->Get(JsonField(json, "options_file"));
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  // The program's own /CFG text: each option on its line, the picture last.
  EXPECT_EQ(answer->body, "/D+\r\n/L=,,60\r\n/M=2,2,30,20\r\nCOFFEE.PCX\r\n");
  EXPECT_THAT(answer->get_header_value("Content-Disposition"), HasSubstr("filename=\"COFFEE.CFG\""));
  // Beside the picture, it makes the same page from the bare command.
  ScratchDir dir;
  dir.Write("COFFEE.CFG", answer->body);
  EXPECT_EQ(PageOfCommand("miralux coffee.pcx", dir, "COFFEE.VDT"), Get(JsonField(json, "page")));
}

TEST_F(StudioTest, SeveralPagesDownloadAsOneArchive) {
  const std::string first = ConvertSample("semigraphic");
  const std::string second = ConvertSample("drcs", "/MT=3");
  const auto answer =
      Client()->Get("/api/archive.zip?ids=" + JsonField(first, "id") + "," + JsonField(second, "id"));
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/zip");
  ScratchDir dir;
  dir.Write("pages.zip", answer->body);
  RunOptions options = InDir(dir);
  options.program = "/usr/bin/python3";
  RunMiralux({"-c", "import zipfile\nz = zipfile.ZipFile('pages.zip')\nassert z.testzip() is None\nz.extractall('out')\n"
                    "print(' '.join(z.namelist()))"},
             options);
  // Both pages, and the second one's .DRC file; a name given twice is told apart.
  EXPECT_EQ(dir.Read("out/COFFEE.VDT"), Get(JsonField(first, "page")));
  EXPECT_EQ(dir.Read("out/COFFEE-2.VDT"), Get(JsonField(second, "page")));
  EXPECT_EQ(dir.Read("out/COFFEE.DRC"), Get(JsonField(second, "drcs")));
  EXPECT_EQ(Client()->Get("/api/archive.zip?ids=0123456789abcdef0123456789abcdef")->status, 404);
}

TEST(StudioOptionFilesTest, TheUsersOptionFilesHaveNoSay) {
  // The user's own option file would make every page a DRCS page and write it elsewhere.
  ScratchDir config;
  std::filesystem::create_directories(config.File("miralux"));
  config.Write("miralux/MIRALUX.CFG", "/D+ /SV=" + config.path() + "\r\n");
  StudioLaunch launch;
  launch.env = {"XDG_CONFIG_HOME=" + config.path()};
  StudioProcess studio(launch);
  ASSERT_TRUE(studio.started());
  httplib::Client client("127.0.0.1", studio.port());
  client.set_read_timeout(120);
  client.set_default_headers({{kTokenHeader, studio.token()}});
  const auto answer = client.Post("/api/convert", httplib::MultipartFormDataItems{
                                                      {"picture", ReadAll(kSample), "coffee.pcx", ""}});
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  ScratchDir plain;
  EXPECT_EQ(client.Get(JsonField(answer->body, "page"))->body,
            PageOfCommand("miralux coffee.pcx /CZ", plain, "COFFEE.VDT"));
  EXPECT_FALSE(config.Exists("COFFEE.VDT"));
  EXPECT_EQ(studio.Stop(), 0);
}

TEST_F(StandInStudioTest, AConversionThePageAbandonsIsDropped) {
  // The converter takes its time; the page gives up waiting after a second.
  const std::string pid_file = tools_.File("pid");
  StartWith("echo $$ > \"" + pid_file + "\"\nsleep 30\nprintf page > COFFEE.VDT\n");
  {
    httplib::Client impatient("127.0.0.1", studio_->port());
    impatient.set_read_timeout(1);
    impatient.set_default_headers({{kTokenHeader, studio_->token()}});
    const auto answer = impatient.Post("/api/convert", httplib::MultipartFormDataItems{
                                                           {"picture", ReadAll(kSample), "coffee.pcx", ""}});
    EXPECT_FALSE(answer);
  }
  ASSERT_TRUE(tools_.Exists("pid"));
  const pid_t converter = std::stoi(tools_.Read("pid"));
  const auto gone_by = Clock::now() + std::chrono::seconds(10);
  while (kill(converter, 0) == 0 && Clock::now() < gone_by) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(kill(converter, 0), 0) << "the abandoned conversion still runs";
  EXPECT_TRUE(studio_->ConversionDirectories().empty());
}

TEST_F(StandInStudioTest, AnAbandonedConversionWaitingItsTurnNeverRuns) {
  // One processor: a second conversion waits for the first.
  const std::string runs = tools_.File("runs");
  StartWith("echo run >> \"" + runs + "\"\nsleep 2\nprintf page > COFFEE.VDT\n", 1);
  std::thread patient([&] { EXPECT_EQ(Convert(ReadAll(kSample))->status, 200); });
  const auto started_by = Clock::now() + std::chrono::seconds(10);
  while (!tools_.Exists("runs") && Clock::now() < started_by) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    httplib::Client impatient("127.0.0.1", studio_->port());
    impatient.set_read_timeout(0, 500000);
    impatient.set_default_headers({{kTokenHeader, studio_->token()}});
    EXPECT_FALSE(impatient.Post("/api/convert", httplib::MultipartFormDataItems{
                                                    {"picture", ReadAll(kSample), "coffee.pcx", ""}}));
  }
  patient.join();
  std::this_thread::sleep_for(std::chrono::seconds(3));  // a run it would have started by now
  EXPECT_EQ(tools_.Read("runs"), "run\n");
}

TEST(StudioOpenTest, TheBrowserIsOpenedOnAPrivateFileNotOnTheToken) {
  // A stand-in xdg-open keeps what it was given.
  ScratchDir bin;
  bin.Write("xdg-open", "#!/bin/sh\nf=\"${1#file://}\"\nstat -c %a \"$f\" > \"" + bin.File("mode") +
                            "\"\ncp \"$f\" \"" + bin.File("page") + "\"\necho \"$@\" > \"" + bin.File("args") +
                            ".part\"\nmv \"" + bin.File("args") + ".part\" \"" + bin.File("args") + "\"\n");
  chmod(bin.File("xdg-open").c_str(), 0755);
  StudioLaunch launch;
  launch.arguments = {"--open"};
  launch.env = {"PATH=" + bin.path() + ":/usr/bin:/bin"};
  StudioProcess studio(launch);
  ASSERT_TRUE(studio.started());
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!bin.Exists("args") && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(bin.Exists("args"));
  EXPECT_THAT(bin.Read("args"), ::testing::Not(HasSubstr(studio.token())));
  EXPECT_THAT(bin.Read("args"), ::testing::StartsWith("file://" + studio.tmpdir().path() + "/miralux-studio-"));
  EXPECT_EQ(bin.Read("mode"), "600\n");
  const std::string address = "http://127.0.0.1:" + std::to_string(studio.port()) + "/?token=" + studio.token();
  EXPECT_THAT(bin.Read("page"), HasSubstr("<meta http-equiv=\"refresh\" content=\"0;url=" + address + "\">"));
  EXPECT_EQ(studio.Stop(), 0);
}

class SilentLineStudioTest : public StudioTest {
 protected:
  // COM 1 is a pseudo-terminal nobody answers on.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    device_ = ptsname(master_);
    drain_ = std::thread([this] {
      char buffer[4096];
      pollfd wait{master_, POLLIN, 0};
      while (!done_) {
        if (poll(&wait, 1, 100) > 0 && read(master_, buffer, sizeof buffer) <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    });
    StudioLaunch launch;
    launch.env = {"MIRALUX_COM1=" + device_};
    Start(launch);
  }
  void TearDown() override {
    StudioTest::TearDown();
    done_ = true;
    drain_.join();
    close(master_);
  }
  int master_ = -1;
  std::string device_;
  std::atomic<bool> done_{false};
  std::thread drain_;
};

TEST_F(SilentLineStudioTest, ASendingNoMinitelAnsweredIsAWarningNamingTheDevice) {
  const std::string id = JsonField(ConvertSample("semigraphic", "/M=0,1,4,2"), "id");
  ASSERT_EQ(Client()->Post("/api/send/" + id)->status, 202);
  const std::string status = SendingOutcome(id);
  EXPECT_EQ(JsonField(status, "state"), "warning") << status;
  EXPECT_EQ(JsonField(status, "warning"),
            "no Minitel answered on COM 1 (" + device_ +
                "): the page went out, but nothing may have shown it; is the Minitel on, and plugged into that port?");
}

}  // namespace
}  // namespace miralux::testing
