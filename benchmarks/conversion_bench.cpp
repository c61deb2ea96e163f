// Whole semigraphic and DRCS conversions through the calls a run makes
// (OpenPcx, PrepareGeometry, the mode setup, SkipToFirstRow, the conversion,
// the saving of the .VDT file): a large 8-bit picture of 4000 pixels by 3000
// and by 12000 lines, and the sample picture (DRCS: with the default options
// and with the thorough near matching OPP, in two greys a cell, DG, and in
// two colours, DG with CO; the colour mosaic pages, CO). The time per
// conversion, the codes of the page, and the resident size, which must not
// grow with the picture: the file is read once, forwards, one line at a time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "drcs/drcs_conversion.h"
#include "drcs/drcs_setup.h"
#include "link/minitel_link.h"
#include "platform/console.h"
#include "semigraphic/semigraphic_conversion.h"
#include "semigraphic/semigraphic_setup.h"

namespace {

constexpr int kWidth = 4000;
constexpr uint32_t kDisplayRate = 120;  // 1200 baud

long ResidentKib() {
  long pages_total = 0, pages_resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = -1;
  std::fclose(statm);
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("miralux_conversion_bench_" + name);
}

// One grey of a photograph-like picture: broad diagonal shading, bands that
// change every few dozen pixels, and a little noise, so that cells have one,
// two or more levels and runs stay short.
uint8_t Grey(int x, int y, uint32_t& noise) {
  noise = noise * 1103515245u + 12345u;
  const int shade = (x * 255 / kWidth + y % 3000 * 255 / 3000) / 2;
  const int bands = ((x / 37 + y / 29) % 5) * 24;
  const int jitter = static_cast<int>((noise >> 16) % 17) - 8;
  return static_cast<uint8_t>(std::clamp(shade + bands - 48 + jitter, 0, 255));
}

// An 8-bit PCX of `height` lines with a grey palette, written line by line.
std::string WritePicture(int height) {
  const std::string path = TempPath(std::to_string(height) + ".pcx").string();
  std::ofstream out(path, std::ios::binary);
  std::string header(128, '\0');
  header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8;
  header[8] = static_cast<char>((kWidth - 1) & 0xFF), header[9] = static_cast<char>((kWidth - 1) >> 8);
  header[10] = static_cast<char>((height - 1) & 0xFF), header[11] = static_cast<char>((height - 1) >> 8);
  header[65] = 1;
  header[66] = static_cast<char>(kWidth & 0xFF), header[67] = static_cast<char>(kWidth >> 8);
  out << header;
  uint32_t noise = 1;
  std::string line;
  for (int y = 0; y < height; ++y) {
    line.clear();
    for (int x = 0; x < kWidth;) {
      const uint8_t v = Grey(x, y, noise);
      int run = 1;
      uint32_t probe = noise;
      while (x + run < kWidth && run < 63) {
        uint32_t next = probe;
        if (Grey(x + run, y, next) != v) break;
        probe = next;
        ++run;
      }
      noise = probe;
      if (run > 1 || v >= 0xC0) line.push_back(static_cast<char>(0xC0 + run));
      line.push_back(static_cast<char>(v));
      x += run;
    }
    out << line;
  }
  out << '\x0C';
  for (int i = 0; i < 256; ++i) out << static_cast<char>(i) << static_cast<char>(i) << static_cast<char>(i);
  return path;
}

const std::string& PictureOf(int height) {
  static std::map<int, std::string> made;
  auto it = made.find(height);
  if (it == made.end()) it = made.emplace(height, WritePicture(height)).first;
  return it->second;
}

// How a benchmark converts: the mode and the DRCS near-matching option OPP.
struct Rendering {
  bool drcs = false;
  bool thorough = false;  // OPP
  bool colour = false;    // CO: the page in colour
  bool greys = false;     // DG: the DRCS cells in two greys (in two colours with CO)
};

// One run's conversion of the picture with the default settings; the page's
// code count, or -1 when the picture does not open.
long ConvertOnce(const std::string& pcx_name, const std::string& output_base, Rendering rendering) {
  miralux::Settings settings;
  miralux::SetStartValues(settings);
  settings.PcxName = pcx_name;
  settings.OutputBase = output_base;
  settings.RL = miralux::kSpeed1200;
  if (rendering.drcs) settings.mode = miralux::ConversionMode::Drcs;
  settings.OPP = rendering.thorough ? 1 : 0;
  settings.CO = rendering.colour ? 1 : 0;
  settings.DG = rendering.greys ? 1 : 0;
  miralux::PcxReader reader;
  reader.true_colour_accepted = rendering.colour;
  if (!miralux::OpenPcx(settings.PcxName, reader)) return -1;
  miralux::Sampling sampling;
  miralux::PrepareGeometry(settings, reader.image, sampling);
  miralux::SemigraphicState semigraphic;
  miralux::DrcsState drcs;
  if (rendering.drcs) {
    miralux::SetupDrcs(settings, sampling, drcs);
  } else {
    miralux::SetupSemigraphic(settings, sampling, semigraphic);
  }
  miralux::SkipToFirstRow(reader, sampling);
  miralux::Conversion conversion;
  miralux::MinitelLink link;  // not open: no live terminal
  long codes = 0;
  const bool converted =
      rendering.drcs ? miralux::ConvertDrcsPicture(conversion, settings, reader, sampling, drcs, link)
                     : miralux::ConvertSemigraphicPicture(conversion, settings, reader, sampling, semigraphic);
  if (converted) {
    if (rendering.drcs) {
      miralux::SaveDrcs(conversion, settings, drcs, kDisplayRate);
    } else {
      miralux::SaveSemigraphic(conversion, settings, sampling, semigraphic, kDisplayRate);
    }
    codes = static_cast<long>(miralux::StreamTotalLength(conversion.picture_codes));
  }
  miralux::FreeStream(conversion.picture_codes);
  miralux::ClosePcx(reader);
  return codes;
}

void Convert(benchmark::State& state, const std::string& path, int64_t pixels, Rendering rendering = {}) {
  const std::string output = TempPath("out").string();
  miralux::platform::ConsoleCapture console;  // progress and report lines
  long codes = 0;
  for (auto _ : state) {
    codes = ConvertOnce(path, output, rendering);
    if (codes <= 0) {
      state.SkipWithError(("cannot convert " + path).c_str());
      return;
    }
    console.Clear();
  }
  state.counters["codes"] = static_cast<double>(codes);
  state.counters["rss_kib"] = static_cast<double>(ResidentKib());
  state.counters["peak_rss_kib"] = static_cast<double>(PeakResidentKib());
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_ConvertLargePicture(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  Convert(state, PictureOf(height), int64_t{kWidth} * height);
}
BENCHMARK(BM_ConvertLargePicture)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertSample(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240);
}
BENCHMARK(BM_ConvertSample)->Unit(benchmark::kMillisecond);

// The same pictures as colour pages (CO), to set beside the grey ones.
void BM_ConvertColourLargePicture(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  Convert(state, PictureOf(height), int64_t{kWidth} * height, Rendering{false, false, true});
}
BENCHMARK(BM_ConvertColourLargePicture)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertColourSample(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240, Rendering{false, false, true});
}
BENCHMARK(BM_ConvertColourSample)->Unit(benchmark::kMillisecond);

void BM_ConvertDrcsLargePicture(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  Convert(state, PictureOf(height), int64_t{kWidth} * height, Rendering{true, false});
}
BENCHMARK(BM_ConvertDrcsLargePicture)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertDrcsSample(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240, Rendering{true, false});
}
BENCHMARK(BM_ConvertDrcsSample)->Unit(benchmark::kMillisecond);

void BM_ConvertDrcsSampleThorough(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240, Rendering{true, true});
}
BENCHMARK(BM_ConvertDrcsSampleThorough)->Unit(benchmark::kMillisecond);

// DRCS in two greys a cell (DG) and in two colours (DG and CO): the same
// pictures, the colour conversion to set beside the grey one.
void BM_ConvertDrcsGreysLargePicture(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  Convert(state, PictureOf(height), int64_t{kWidth} * height, Rendering{.drcs = true, .greys = true});
}
BENCHMARK(BM_ConvertDrcsGreysLargePicture)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertDrcsColourLargePicture(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  Convert(state, PictureOf(height), int64_t{kWidth} * height,
          Rendering{.drcs = true, .colour = true, .greys = true});
}
BENCHMARK(BM_ConvertDrcsColourLargePicture)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertDrcsGreysSample(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240,
          Rendering{.drcs = true, .greys = true});
}
BENCHMARK(BM_ConvertDrcsGreysSample)->Unit(benchmark::kMillisecond);

void BM_ConvertDrcsColourSample(benchmark::State& state) {
  Convert(state, std::string(MIRALUX_SAMPLES) + "/coffee.pcx", int64_t{360} * 240,
          Rendering{.drcs = true, .colour = true, .greys = true});
}
BENCHMARK(BM_ConvertDrcsColourSample)->Unit(benchmark::kMillisecond);

// With MIRALUX_BENCH_DRCS_PICTURES naming a directory (the one
// benchmarks/drcs_colour_speed.sh fills), every NAME.G.PCX there (prepared
// for the DRCS grid in grey) and its NAME.C.PCX (in colour) converted by
// /DG+ and by /DG+ /CO+: BM_DrcsGreys/NAME and BM_DrcsColour/NAME.
void RegisterPreparedPictures() {
  const char* directory = std::getenv("MIRALUX_BENCH_DRCS_PICTURES");
  if (directory == nullptr) return;
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with(".G.PCX")) names.push_back(file.substr(0, file.size() - 6));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string base = std::string(directory) + "/" + name;
    if (!std::filesystem::exists(base + ".C.PCX")) continue;
    constexpr int64_t kPreparedPixels = int64_t{320} * 240;
    benchmark::RegisterBenchmark(("BM_DrcsGreys/" + name).c_str(), [base](benchmark::State& state) {
      Convert(state, base + ".G.PCX", kPreparedPixels, Rendering{.drcs = true, .greys = true});
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_DrcsColour/" + name).c_str(), [base](benchmark::State& state) {
      Convert(state, base + ".C.PCX", kPreparedPixels, Rendering{.drcs = true, .colour = true, .greys = true});
    })->Unit(benchmark::kMillisecond);
  }
}

// Every file the benchmarks wrote.
void RemoveTempFiles() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
    if (entry.path().filename().string().starts_with("miralux_conversion_bench_")) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterPreparedPictures();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveTempFiles();
  return 0;
}
