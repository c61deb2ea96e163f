#include "drcs/drcs_setup.h"

#include <algorithm>
#include <limits>
#include <string>

#include "drcs/glyph_tables.h"

namespace miralux {
namespace {

constexpr int kScreenColumns = 40;

bool OneOf(uint8_t v, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return v == a || v == b || v == c || v == d;
}

// The GEntry list of a text: one entry per character, none for no text.
std::vector<GEntry> EntriesOf(const std::optional<std::string>& text) {
  std::vector<GEntry> entries;
  if (!text) return entries;
  entries.reserve(text->size());
  for (const char c : *text) entries.push_back(ToGEntry(static_cast<uint8_t>(c)));
  return entries;
}

// Starts one set from its G0 or G1 setting, brought into range.
void SetupSet(decltype(Settings::G0)& range, DrcsSet& set) {
  if (range.first >= kDrcsSetCharacters) range.first = 0;
  if (range.first + range.count > kDrcsSetCharacters) {
    range.count = static_cast<uint8_t>(kDrcsSetCharacters - range.first);
  }
  set = DrcsSet{};
  set.first = range.first;
  set.capacity = range.count;
}

}  // namespace

void SetupDrcs(Settings& settings, Sampling& sampling, DrcsState& state) {
  state.stats = DrcsStats{};
  state.forced_near = false;

  auto& bw = settings.BW;
  bw.algorithm = 0;
  if (bw.limit > 100) bw.limit = 50;
  if (bw.propagation > 100) bw.propagation = 70;
  bw.limit = static_cast<uint8_t>(bw.limit * 63 / 100);              // threshold on 0..63
  bw.propagation = static_cast<uint8_t>(bw.propagation * 16 / 100);  // error weight in sixteenths

  if (settings.PE > 100) settings.PE = 100;
  settings.PE = static_cast<uint8_t>(kCellPixels - settings.PE * kCellPixels / 100);

  if (settings.MT.method > 3) {
    settings.MT.method = 0;
    settings.MT.n = 0;
  }
  if (settings.CT > 7) settings.CT = 7;
  if (settings.CF > 7) settings.CF = 0;
  if (settings.TT > 3) settings.TT = 0;
  state.grey_cells = settings.DG != 0 && settings.mode == ConversionMode::Drcs;
  state.colour_cells = state.grey_cells && settings.CO != 0;
  if (state.grey_cells) {
    // In greys the characters are drawn at normal size, from both sets.
    settings.TT = 0;
  }
  if (settings.TT != 0) {
    // Mosaic characters are drawn at normal size only: a double-size cell
    // from the mosaic set (G1 and its DRCS set) would leave holes.
    settings.G1.count = 0;
    settings.GS = 0;
  }
  SetupSet(settings.G0, state.sets[0]);
  SetupSet(settings.G1, state.sets[1]);

  auto& rd = settings.RD;
  if (!OneOf(rd.x, 1, 2, 4, 8)) rd.x = 8;
  if (!OneOf(rd.y, 1, 2, 5, 10)) rd.y = 10;

  const bool double_height = (settings.TT & 1) != 0;
  const bool double_width = (settings.TT & 2) != 0;
  sampling.h_factor = double_width ? 2 : 1;
  sampling.v_factor = double_height ? 2 : 1;
  auto& window = settings.M;
  if (sampling.h_factor * window.width + window.column > kScreenColumns) {
    const int width = (kScreenColumns - window.column) / sampling.h_factor;
    window.width = static_cast<uint8_t>(std::max(width, 1));
  }
  // PrepareGeometry has made both at least 1, which keeps the divisions defined.
  const int cells_across = std::max<int>(window.width, 1);
  const int cells_down = std::max<int>(window.height, 1);

  sampling.target_width = static_cast<uint16_t>(cells_across * rd.x);
  sampling.target_height = static_cast<uint16_t>(cells_down * rd.y);
  AllocateSampleRows(sampling, rd.y + 1);

  settings.TP = (settings.TP != 0 && double_height && rd.y == 10) ? 1 : 0;

  // 64 bits: a wide picture times 65536 exceeds 32; a step beyond 32 bits
  // (a picture of more than 32767 columns into one sample) is kept at the most.
  const int64_t source_width = sampling.source_rect.width;
  const int64_t source_height = sampling.source_rect.height;
  sampling.horizontal_step = static_cast<int32_t>(std::min<int64_t>(
      source_width * kFixedOne / sampling.target_width, std::numeric_limits<int32_t>::max()));
  const int64_t c = source_height * kFixedOne / sampling.target_height;
  VerticalSteps& steps = sampling.vertical_steps;
  if (settings.TP != 0) {
    steps.top = c + c / 2;
    steps.middle = c;
    steps.bottom = c / 2;
  } else {
    steps.top = steps.middle = steps.bottom = c;  // the single vertical step
  }

  state.exact_entries = EntriesOf(settings.GT);
  state.near_entries = EntriesOf(settings.GTP);
  state.remaining_chars = static_cast<uint16_t>(state.sets[0].capacity + state.sets[1].capacity);
  state.remaining_cells = static_cast<uint16_t>(window.height * window.width);
  StartCarry(state.grey_carry, cells_across);
  StartCarry(state.colour_carry, cells_across);
}

}  // namespace miralux
