#include "videotex/encoder_state.h"

namespace miralux {

void InitEncoder(EncoderState& state, ScreenModel& model, TerminalGlyphs& glyphs,
                 const PatternSource* pattern_source) {
  state = EncoderState{};  // the record's start values are those of a new encoder
  state.model = &model;
  state.glyphs = &glyphs;
  state.pattern_source = pattern_source != nullptr ? *pattern_source : PatternSource{};
}

void ScrollModel(EncoderState& state) {
  if (state.run.row > kFirstPageRow) state.run.row -= 1;
  auto& cells = state.model->cells;
  // The terminal scrolls only when the held run is sent.
  if (state.run.count > 0) {
    state.run.scrolled = true;
    if (state.rows_scrolled_ahead < state.scrolled_off.size()) {
      state.scrolled_off[state.rows_scrolled_ahead++] = cells[kFirstPageRow];
    }
  }
  for (uint8_t row = kFirstPageRow; row < kLastRow; ++row) cells[row] = cells[row + 1];
  cells[kLastRow].fill(kBlankCell);
}

void RunSent(EncoderState& state) {
  if (state.rows_scrolled_ahead == 0) return;
  if (!state.options.roll) {
    // Page mode: the scrolls never happened. The latest is undone first.
    auto& cells = state.model->cells;
    for (int i = state.rows_scrolled_ahead - 1; i >= 0; --i) {
      for (uint8_t row = kLastRow; row > kFirstPageRow; --row) cells[row] = cells[row - 1];
      cells[kFirstPageRow] = state.scrolled_off[i];
    }
  }
  state.rows_scrolled_ahead = 0;
}

void AdvanceCursor(EncoderState& state, CellAttributes a) {
  state.cursor_col += attr::Has(a, attr::kDoubleWidth) ? 2 : 1;
  if (state.cursor_col <= kLastColumn) return;
  state.cursor_col = 0;
  if (state.cursor_row == kStatusRow) {
    state.cursor_col = kLastColumn;  // the cursor stays at the end of the status row
    return;
  }
  const int rows = attr::Has(a, attr::kDoubleHeight) ? 2 : 1;
  state.rows_advanced += rows;
  state.cursor_row += rows;
  if (state.cursor_row >= kRows) {
    if (state.options.roll) {
      // The terminal scrolls once for each row the cursor passes below row
      // 24: a double-height character ending row 23 scrolls once.
      for (int i = state.cursor_row - kLastRow; i > 0; --i) ScrollModel(state);
      state.cursor_row = kLastRow;
    } else {
      state.cursor_row = rows;  // back to row 1, or 2 for a double-height character
    }
  }
}

}  // namespace miralux
