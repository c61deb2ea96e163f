#include "semigraphic/semigraphic_setup.h"

#include <algorithm>

namespace miralux {
namespace {

constexpr int kScreenColumns = 40;
constexpr int kSamplesPerCellAcross = 2;

}  // namespace

void SetupSemigraphic(Settings& settings, Sampling& sampling, SemigraphicState& state) {
  auto& window = settings.M;
  if (window.column + window.width > kScreenColumns) {
    window.width = static_cast<uint8_t>(kScreenColumns - window.column);
  }
  // PrepareGeometry has made both at least 1; a window never left empty keeps
  // the divisions below defined.
  const int cells_across = std::max<int>(window.width, 1);
  const int cells_down = std::max<int>(window.height, 1);

  sampling.h_factor = 1;
  sampling.v_factor = 1;

  sampling.target_width = static_cast<uint16_t>(kSamplesPerCellAcross * cells_across);
  sampling.target_height = static_cast<uint16_t>(kSemigraphicSampleRows * cells_down);
  AllocateSampleRows(sampling, kSemigraphicSampleRows);

  const int64_t source_width = sampling.source_rect.width;
  const int64_t source_height = sampling.source_rect.height;
  sampling.horizontal_step =
      static_cast<int32_t>(source_width * kFixedOne / sampling.target_width);

  // One character row, split 3 : 4 : 3 (the top and bottom share the rest).
  // 64 bits: a picture of up to 65535 lines into one row exceeds 32.
  const int64_t character_row = source_height * kFixedOne / cells_down;
  VerticalSteps& steps = sampling.vertical_steps;
  steps.middle = character_row * 4 / 10;
  steps.top = (character_row - steps.middle) / 2;
  steps.bottom = character_row - steps.middle - steps.top;

  state.grey_histogram.fill(0);
}

}  // namespace miralux
