// miralux-studio as the page uses it: the time from a picture sent to the
// JSON answer (the converter run in its own directory), a burst of
// conversions at once, and a preview drawn. The page must follow a change
// within half a second. The studio is the one built beside this program,
// started on a free loopback port.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The studio for the whole run: its port and token.
struct RunningStudio {
  pid_t pid = -1;
  int port = 0;
  std::string token;

  RunningStudio() {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(MIRALUX_STUDIO_BINARY, MIRALUX_STUDIO_BINARY, "--port", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::smatch match;
    if (std::regex_search(line, match, std::regex(R"(:([0-9]+)/\?token=([0-9a-f]+))"))) {
      port = std::stoi(match[1]);
      token = match[2];
    }
  }
  ~RunningStudio() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

RunningStudio& Studio() {
  static RunningStudio studio;
  return studio;
}

httplib::Client ClientOf(const RunningStudio& studio) {
  httplib::Client client("127.0.0.1", studio.port);
  client.set_read_timeout(120);
  client.set_default_headers({{"X-Miralux-Token", studio.token}});
  return client;
}

// One conversion of a picture (the sample unless named); its id, empty on a failure.
std::string Convert(const RunningStudio& studio, const std::string& picture, const std::string& mode,
                    const std::string& name = "coffee.pcx") {
  httplib::MultipartFormDataItems form = {{"picture", picture, name, ""}, {"mode", mode, "", ""}};
  const auto answer = ClientOf(studio).Post("/api/convert", form);
  if (!answer || answer->status != 200) return "";
  std::smatch match;
  return std::regex_search(answer->body, match, std::regex(R"x("id":"([0-9a-f]+)")x")) ? match[1].str() : "";
}

const char* const kModes[] = {"semigraphic", "drcs"};

void BM_StudioConversion(benchmark::State& state) {
  const RunningStudio& studio = Studio();
  const std::string picture = ReadAll(std::string(MIRALUX_SAMPLES) + "/coffee.pcx");
  for (auto _ : state) {
    if (Convert(studio, picture, kModes[state.range(0)]).empty()) state.SkipWithError("the conversion failed");
  }
  state.SetLabel(kModes[state.range(0)]);
}
BENCHMARK(BM_StudioConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photograph of one megapixel (tests/prep/data/coffee.jpg enlarged to
// 1224 x 816 by ImageMagick, quality 90), converted from its upload: the
// companion prepares it, then the converter makes the page.
void BM_StudioPhotoConversion(benchmark::State& state) {
  const RunningStudio& studio = Studio();
  const std::string photo = std::string(P_tmpdir) + "/miralux-bench-photo.jpg";
  const std::string make = "/usr/bin/convert '" MIRALUX_PREP_DATA "/coffee.jpg' -resize '1224x816!' -quality 90 '" +
                           photo + "'";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("the photograph could not be made");
    return;
  }
  const std::string picture = ReadAll(photo);
  std::remove(photo.c_str());
  for (auto _ : state) {
    if (Convert(studio, picture, kModes[state.range(0)], "photo.jpg").empty()) {
      state.SkipWithError("the conversion failed");
    }
  }
  state.SetLabel(kModes[state.range(0)]);
}
BENCHMARK(BM_StudioPhotoConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StudioBurst(benchmark::State& state) {
  const RunningStudio& studio = Studio();
  const std::string picture = ReadAll(std::string(MIRALUX_SAMPLES) + "/coffee.pcx");
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::vector<int> done(count, 0);
    for (int i = 0; i < count; ++i) {
      threads.emplace_back([&, i] { done[i] = !Convert(studio, picture, "drcs").empty(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int ok : done) {
      if (!ok) state.SkipWithError("a conversion failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StudioBurst)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StudioPreview(benchmark::State& state) {
  const RunningStudio& studio = Studio();
  const std::string id = Convert(studio, ReadAll(std::string(MIRALUX_SAMPLES) + "/coffee.pcx"), "drcs");
  httplib::Client client = ClientOf(studio);
  for (auto _ : state) {
    const auto answer = client.Get("/api/preview/" + id + ".png?t=20");
    if (!answer || answer->status != 200) state.SkipWithError("no preview");
  }
}
BENCHMARK(BM_StudioPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
