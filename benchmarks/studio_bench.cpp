// miralux-studio as the page uses it: the time from a picture sent to the
// JSON answer (the converter run in its own directory), a burst of
// conversions at once, and a preview drawn. The page must follow a change
// within half a second. And its memory: one 18 MB photograph uploaded once
// and converted 50 times by its id must hold under 100 MB of disk, and 60
// such uploads at once leave its resident size under 500 MB. The studio is
// the one built beside this program, started on a free loopback port with
// its working files in a scratch TMPDIR.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The studio for the whole run: its port, token and working files.
struct RunningStudio {
  pid_t pid = -1;
  int port = 0;
  std::string token;
  std::string tmpdir;

  RunningStudio() {
    char pattern[] = "/tmp/studio-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    tmpdir = pattern;
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", tmpdir.c_str(), 1);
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
    std::error_code ignored;
    if (!tmpdir.empty()) std::filesystem::remove_all(tmpdir, ignored);
  }

  // Bytes the studio's working files take on the disk now (a file linked
  // twice counted once).
  uint64_t DiskBytes() const {
    uint64_t bytes = 0;
    std::vector<std::pair<dev_t, ino_t>> seen;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(tmpdir, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      struct stat info {};
      if (error || lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      const std::pair<dev_t, ino_t> file{info.st_dev, info.st_ino};
      if (std::find(seen.begin(), seen.end(), file) != seen.end()) continue;
      seen.push_back(file);
      bytes += static_cast<uint64_t>(info.st_blocks) * 512;
    }
    return bytes;
  }

  // A line of the studio's /proc status ("VmRSS", "VmHWM"), in kB.
  uint64_t StatusKb(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1));
    }
    return 0;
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

// A photograph-sized JPEG of about 18 MB (noise compresses as badly as a
// detailed photograph), made once with ImageMagick.
const std::string& LargePhoto() {
  static const std::string photo = [] {
    const std::string path = std::filesystem::temp_directory_path() / "studio-bench-photo.jpg";
    const std::string command = "convert -size 3500x2620 xc:white +noise Random -quality 95 '" + path + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    std::string bytes = ReadAll(path);
    std::filesystem::remove(path);
    return bytes;
  }();
  return photo;
}

std::string UploadPicture(const RunningStudio& studio, const std::string& picture, const std::string& name) {
  httplib::MultipartFormDataItems form = {{"picture", picture, name, "image/jpeg"}};
  const auto answer = ClientOf(studio).Post("/api/picture", form);
  if (!answer || answer->status != 200) return "";
  std::smatch match;
  return std::regex_search(answer->body, match, std::regex(R"x("picture":"([0-9a-f]+)")x")) ? match[1].str() : "";
}

// One photograph uploaded once, then converted 50 times by its id with
// changing contrast, as the page does while a slider moves: the disk the
// studio's files take, and its resident size.
void BM_StudioPhotoConversions(benchmark::State& state) {
  RunningStudio studio;
  const std::string& photo = LargePhoto();
  if (photo.empty()) return state.SkipWithError("no photograph (ImageMagick's convert)");
  uint64_t disk = 0;
  for (auto _ : state) {
    const std::string id = UploadPicture(studio, photo, "holiday.jpg");
    for (int i = 0; i < 50 && !id.empty(); ++i) {
      httplib::MultipartFormDataItems form = {{"picture", id, "", ""},
                                              {"options", "/L=,," + std::to_string(i * 2), "", ""}};
      const auto answer = ClientOf(studio).Post("/api/convert", form);
      if (!answer || answer->status != 200) return state.SkipWithError("a conversion failed");
    }
    disk = studio.DiskBytes();
  }
  state.counters["photo_mb"] = static_cast<double>(photo.size()) / 1e6;
  state.counters["disk_mb"] = static_cast<double>(disk) / 1e6;
  state.counters["studio_peak_rss_mb"] = static_cast<double>(studio.StatusKb("VmHWM")) / 1e3;
}
BENCHMARK(BM_StudioPhotoConversions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 60 uploads of the photograph at once: the studio streams each to its file.
void BM_StudioParallelUploads(benchmark::State& state) {
  RunningStudio studio;
  const std::string& photo = LargePhoto();
  if (photo.empty()) return state.SkipWithError("no photograph (ImageMagick's convert)");
  constexpr int kUploads = 60;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::vector<int> done(kUploads, 0);
    for (int i = 0; i < kUploads; ++i) {
      threads.emplace_back([&, i] { done[i] = !UploadPicture(studio, photo, "holiday.jpg").empty(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int ok : done) {
      if (!ok) state.SkipWithError("an upload failed");
    }
  }
  state.counters["disk_mb"] = static_cast<double>(studio.DiskBytes()) / 1e6;
  state.counters["studio_peak_rss_mb"] = static_cast<double>(studio.StatusKb("VmHWM")) / 1e3;
}
BENCHMARK(BM_StudioParallelUploads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
