// The encoder's state: its options, the believed cursor and attributes of
// the terminal, the designated character sets, the run of identical
// characters held back for repetition, and links to the screen model, the
// terminal's DRCS patterns and the source of patterns loaded on the fly.
// Also the two operations that move the model with the cursor: scrolling
// and advancing past one character.
#pragma once

#include <array>
#include <cstdint>

#include "videotex/cell_attributes.h"
#include "videotex/encoder_options.h"
#include "videotex/screen_model.h"

namespace miralux {

// The patterns of the DRCS conversion (its PatternStore: the pattern of
// character j of set s at s x 940 + (j - 1) x 10, with the code
// first[s] + j + 0x20) when characters are loaded on the fly.
struct PatternSource {
  const uint8_t* store = nullptr;  // 1880 bytes; null: no pattern source
  uint8_t first[2] = {0, 0};       // first value of the G0 and G1 ranges (0..93)
};

// Characters already recorded in the model and counted in the cursor but not
// yet sent: count copies of ch from (col, row), all with `attributes` in force.
struct PendingRun {
  uint8_t col = 0;                // column of the first character
  uint8_t row = 0;                // row of the first character
  uint8_t ch = 0;                 // the character
  uint16_t count = 0;             // characters held; 0 = no run
  CellAttributes attributes = 0;  // current attributes after the first character
  bool scrolled = false;          // the model scrolled (roll mode) while the run was held
};

struct EncoderState {
  EncoderOptions options;
  uint8_t last_sent_char = 0;       // last character sent as a character (the one REP repeats)
  bool last_sent_just_now = false;  // it was a positioned delimiter and no run was sent since
  uint8_t cursor_col = 0;           // believed cursor column, pending run counted as written
  uint8_t cursor_row = 0;           // believed cursor row
  CellAttributes current_attributes = kTextAttributes;  // in force, pending run counted
  bool cursor_known = false;        // the terminal's cursor position is known
  PendingRun run;                   // RunCol, RunRow, RunChar, RunCount, RunAttributes
  ScreenModel* model = nullptr;
  TerminalGlyphs* glyphs = nullptr;
  bool g0_standard = true;    // the standard set is designated as G0 (off: G'0)
  bool g1_standard = true;    // the standard set is designated as G1 (off: G'1)
  bool header_is_g0 = true;   // the last DRCS header sent was for G'0
  bool header_sent = false;   // a DRCS header was sent by the on-the-fly loading
  uint8_t rows_advanced = 0;  // rows the cursor moved down by wrapping in the last PutCell
  bool cleared_to_end = false;  // the last PutCell or FlushPending sent CAN
  PatternSource pattern_source;  // store null: none
  // The rows the model scrolled off while a run was held, oldest first: the
  // terminal scrolls only when the run reaches it, and not at all when roll
  // mode was left by then (the run then goes out in page mode).
  uint8_t rows_scrolled_ahead = 0;
  std::array<std::array<ScreenCell, kColumns>, 2> scrolled_off{};
};

// Every field cleared, then cursor (0, 0) unknown, text white on black,
// standard sets designated, the links set. pattern_source may be null. The
// caller fills the options afterwards.
void InitEncoder(EncoderState& state, ScreenModel& model, TerminalGlyphs& glyphs,
                 const PatternSource* pattern_source);

// The model scrolls up one row: rows 1..23 take rows 2..24, row 24 becomes
// blank, row 0 stays; a pending run below row 1 moves up with it.
void ScrollModel(EncoderState& state);

// The held run has just been sent. In roll mode the terminal scrolls with it
// as the model did; once roll mode is left (options.roll off) it does not,
// and the model takes back the scrolls it made for the run.
void RunSent(EncoderState& state);

// Moves the cursor past one character written with attributes a: wraps to
// the next row (two for double height), scrolling in roll mode once per row
// passed below row 24, or back to the top of the page otherwise; row 0
// never wraps.
void AdvanceCursor(EncoderState& state, CellAttributes a);

}  // namespace miralux
