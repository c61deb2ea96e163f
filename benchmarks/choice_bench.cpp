// The DRCS character choice, the conversion's inner loop: PrepareCellChoice
// and ChooseCharacter over the 960 cells of a 40 x 24 page of the sample
// photograph (samples/coffee.pcx, quantised by the DRCS cell quantisation),
// with OPP off and on, with the default sets and with no character at all
// (every cell then takes its nearest candidate: the whole candidate scan).
// Then the whole DRCS conversion of the sample picture with OPP off and on,
// lit and unlit or in greys (DG).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drcs/character_choice.h"
#include "drcs/drcs_conversion.h"
#include "drcs/drcs_setup.h"
#include "drcs/quantisation.h"
#include "link/minitel_link.h"
#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "settings/settings.h"

namespace {

using namespace miralux;

const std::string kSample = std::string(MIRALUX_SAMPLES) + "/coffee.pcx";

Settings DrcsSettings(uint8_t opp, uint8_t characters, uint8_t greys = 0) {
  Settings settings;
  SetStartValues(settings);
  settings.mode = ConversionMode::Drcs;
  settings.PcxName = kSample;
  settings.OPP = opp;
  settings.G0.count = characters;
  settings.G1.count = characters;
  settings.DG = greys;
  return settings;
}

// The cells of every text row of the sample as the conversion builds them.
struct Page {
  Settings settings;
  DrcsState state;
  std::vector<Cell> cells;
};

bool BuildPage(Page& page) {
  PcxReader reader;
  if (!OpenPcx(page.settings.PcxName, reader)) return false;
  Sampling sampling;
  PrepareGeometry(page.settings, reader.image, sampling);
  SetupDrcs(page.settings, sampling, page.state);
  SkipToFirstRow(reader, sampling);
  for (int t = 0; t < page.settings.M.height; ++t) {
    const bool first_row = sampling.decoded_rows == 0;
    FillRowLines(reader, sampling, page.settings);
    QuantiseRows(sampling, page.settings, first_row);
    for (int c = 0; c < page.settings.M.width; ++c) {
      page.state.column = static_cast<uint8_t>(c);
      BuildCell(sampling, page.settings, page.state);
      page.cells.push_back(page.state.cell);
    }
  }
  ClosePcx(reader);
  BuildMosaicGlyphs(page.state.glyphs);
  CountGlyphPixels(page.state.glyphs);
  return true;
}

// Back to the state of the conversion's start: no character allocated.
void RestartPage(Page& page, const Settings& start, uint16_t remaining_chars) {
  page.settings.OP = start.OP;
  for (DrcsSet& set : page.state.sets) set.used = set.downloaded = 0;
  page.state.stats = DrcsStats{};
  page.state.forced_near = false;
  page.state.remaining_chars = remaining_chars;
  page.state.remaining_cells = static_cast<uint16_t>(page.cells.size());
}

void BM_ChooseCharacterPage(benchmark::State& bench) {
  const auto opp = static_cast<uint8_t>(bench.range(0));
  const auto characters = static_cast<uint8_t>(bench.range(1));
  Page page{DrcsSettings(opp, characters), {}, {}};
  platform::ConsoleCapture console;
  if (!BuildPage(page)) {
    bench.SkipWithError("cannot read the sample picture");
    return;
  }
  const Settings start = page.settings;
  const uint16_t remaining_chars = page.state.remaining_chars;
  int64_t quality = 0;  // pixels credited as agreeing, over the page
  for (auto _ : bench) {
    RestartPage(page, start, remaining_chars);
    quality = 0;
    for (const Cell& cell : page.cells) {
      page.state.cell = cell;
      PrepareCellChoice(page.settings, page.state);
      benchmark::DoNotOptimize(ChooseCharacter(page.settings, page.state));
      quality += page.state.choice.quality;
    }
  }
  const auto possible = static_cast<double>(kCellPixels * page.cells.size());
  bench.counters["G0_used"] = page.state.sets[0].used;
  bench.counters["G1_used"] = page.state.sets[1].used;
  bench.counters["error_permille"] = (possible - static_cast<double>(quality)) * 1000.0 / possible;
  bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(page.cells.size()));
}
BENCHMARK(BM_ChooseCharacterPage)
    ->ArgNames({"OPP", "chars"})
    ->Args({0, 94})
    ->Args({1, 94})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// The whole page as a run converts it, no link, T on (nothing saved).
void BM_ConvertDrcsSample(benchmark::State& bench) {
  const auto opp = static_cast<uint8_t>(bench.range(0));
  const auto greys = static_cast<uint8_t>(bench.range(1));
  platform::ConsoleCapture console;
  for (auto _ : bench) {
    Settings settings = DrcsSettings(opp, 94, greys);
    settings.T = 1;
    PcxReader reader;
    if (!OpenPcx(settings.PcxName, reader)) {
      bench.SkipWithError("cannot read the sample picture");
      return;
    }
    Sampling sampling;
    PrepareGeometry(settings, reader.image, sampling);
    DrcsState state;
    SetupDrcs(settings, sampling, state);
    SkipToFirstRow(reader, sampling);
    MinitelLink link;
    Conversion conversion;
    benchmark::DoNotOptimize(ConvertDrcsPicture(conversion, settings, reader, sampling, state, link));
    FreeStream(conversion.picture_codes);
    ClosePcx(reader);
    console.Clear();
  }
}
// DG 1: the page in greys (each cell's two greys and split, its character
// from set 1), after the same decoding.
BENCHMARK(BM_ConvertDrcsSample)
    ->ArgNames({"OPP", "DG"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
