#include "videotex/encoder.h"

#include <cassert>

#include "videotex/attribute_planning.h"
#include "videotex/character_codes.h"
#include "videotex/cursor_positioning.h"
#include "videotex/videotex_codes.h"

namespace miralux {

namespace code = videotex_code;
using namespace attr;

namespace {

// Longest run: REP repeats at most 63 times, after one literal character
// unless the terminal's last character already is the run's.
constexpr uint16_t kRunLimitWithLiteral = code::kMaxRepeat + 1;  // 64
constexpr uint16_t kRunLimitRepeatOnly = code::kMaxRepeat;       // 63

constexpr int kCanCost = 1;
constexpr int kRepCost = 2;            // REP and its count
constexpr int kSpaceAndRepCost = 3;    // a literal space, REP and its count

void Put(std::string& codes, uint8_t byte) { codes.push_back(static_cast<char>(byte)); }

// The run's first character must be sent literally before REP can repeat it.
bool FirstSentLiterally(const EncoderState& state) {
  return state.last_sent_char != state.run.ch ||
         (state.options.ORX && !state.last_sent_just_now);
}

uint8_t RunWidth(const EncoderState& state) {
  return Has(state.run.attributes, kDoubleWidth) ? 2 : 1;
}

void StartRun(EncoderState& state, const CellPlan& d) {
  state.run.count = 1;
  state.run.ch = d.ch;
  state.run.attributes = d.new_current;
  state.run.col = d.col;
  state.run.row = d.row;
  state.run.scrolled = false;
}

// Sends the run as characters: the prefix, then (with OR) one literal
// character when needed and REP for the rest where REP is shorter.
void SendRun(EncoderState& state, std::string& codes) {
  PendingRun& run = state.run;
  const CharacterBytes character = CharacterCodes(state, run.ch, run.attributes);
  codes += character.prefix;
  if (!state.options.OR) {
    for (uint16_t i = 0; i < run.count; ++i) codes += character.bytes;
    state.last_sent_char = run.ch;
  } else {
    if (FirstSentLiterally(state)) {
      codes += character.bytes;
      run.count -= 1;
      state.last_sent_char = run.ch;
    }
    if (run.count > 0) {
      if (character.bytes.size() * run.count > kRepCost) {
        assert(run.count <= code::kMaxRepeat);
        Put(codes, code::kRep);  // REP: the last character run.count more times
        Put(codes, static_cast<uint8_t>(code::kRepCountBase + run.count));
      } else {
        for (uint16_t i = 0; i < run.count; ++i) codes += character.bytes;
      }
    }
  }
  run.count = 0;
  RunSent(state);
  state.last_sent_just_now = false;
}

// Replaces a run of spaces that reaches exactly the end of its row by CAN
// when that and the positioning from the run's start to the new cell cost
// less than sending the run and positioning d. Returns true when it did.
bool TryCancel(EncoderState& state, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a,
               CellPlan& d, std::string& codes, bool positioned) {
  PendingRun& run = state.run;
  // The model scrolled over a run that the terminal has not received: the
  // terminal's rows are one off until the run's last character wraps there,
  // so CAN followed by a positioning elsewhere would land in the wrong row.
  // (A move straight on from the run's end scrolls the terminal too.)
  if (run.scrolled && positioned) return false;
  const int width = RunWidth(state);
  int n = run.count;
  int extra = kRepCost;
  int s = run.col;
  if (FirstSentLiterally(state)) {
    n = run.count - 1;
    extra = kSpaceAndRepCost;
    s = run.col + width;
    // A run whose first space is in the last column goes on in the next row,
    // which CAN at the run's start would not clear: no CAN then.
    if (s > kLastColumn) return false;
  }
  int e = s + width * n;
  if (width == 2 && s % 2 == 1 && e == kColumns + 1) e = kColumns;
  if (e != kColumns) return false;

  const CellPlan a1 = PlanAttributes(state, col, row, ch, a, run.attributes);
  const CellPlan b1 = PlanAttributes(state, col, row, ch, a, ResetAttributes(run.attributes));
  const CellPlan c = PlanPosition(state, run.col, run.row, col, row, a1, b1, false);
  bool take = c.total_cost + kCanCost < d.total_cost + extra;
  if (IsText(run.attributes)) {
    take = take && !(Has(run.attributes, kDoubleHeight) && Has(run.attributes, kLining)) &&
           (run.col + 1 < kColumns || SizeOf(run.attributes) == kNormalSize);
  }
  if (!take) return false;

  Put(codes, code::kCan);  // clear from the run's start to the end of the row
  if (!positioned && c.total_cost > 0) {
    // Only a bare move can be this cheap; no attribute codes are left out.
    assert(c.attribute_cost == 0);
    EmitPosition(codes, c, state);
  }
  d = c;
  run.count = 0;
  RunSent(state);
  state.cursor_col = run.col;
  state.cursor_row = run.row;
  state.current_attributes = run.attributes;
  state.last_sent_just_now = false;
  state.cleared_to_end = true;
  return true;
}

}  // namespace

void FlushRun(EncoderState& state, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a,
              CellPlan& d, std::string& codes, bool positioned) {
  if (state.run.count == 0) return;
  if (state.options.OR && state.options.ORC && state.run.ch == code::kSpace &&
      TryCancel(state, col, row, ch, a, d, codes, positioned)) {
    return;
  }
  SendRun(state, codes);
}

std::string PutCell(EncoderState& state, uint8_t col, uint8_t row, uint8_t ch, CellAttributes a) {
  assert(col <= kLastColumn && row <= kLastRow);
  state.rows_advanced = 0;
  state.cleared_to_end = false;
  std::string codes;
  if (ch == kNeverWritten || ch == kCoveredMarker) return codes;

  // Characters that look the same in the standard and the DRCS set come
  // from whichever set costs nothing.
  if (state.options.ODM) {
    const bool mosaic = IsMosaic(a);
    if (ch == code::kSpace || ch == code::kDel ||
        (mosaic && !Has(a, kDrcs) && ch == code::kMosaicFullBlock)) {
      const bool run_fits = state.run.count > 0 && IsMosaic(state.run.attributes) == mosaic;
      const bool drcs = run_fits ? Has(state.run.attributes, kDrcs)
                                 : !(mosaic ? state.g1_standard : state.g0_standard);
      a = drcs ? SetBits(a, kDrcs) : ClearBits(a, kDrcs);
      if (mosaic && drcs && ch == code::kMosaicFullBlock) ch = code::kDel;
    }
  }
  // Standard mosaics are accepted as 0x20 + pattern; the full block goes out as 0x5F.
  if (IsMosaic(a) && !Has(a, kDrcs)) {
    if (ch >= code::kMosaicHighFirst && ch <= code::kMosaicHighLast) {
      ch = static_cast<uint8_t>(ch + code::kMosaicHighShift);
    } else if (ch == code::kDel) {
      ch = code::kMosaicFullBlock;
    }
  }

  const CellPlan plan_a = PlanAttributes(state, col, row, ch, a, state.current_attributes);
  CellPlan d;
  if (state.cursor_known && col == state.cursor_col && row == state.cursor_row &&
      plan_a.attribute_cost == 0) {
    // Continuing at the cursor with nothing to send first.
    d = plan_a;
    PendingRun& run = state.run;
    if (run.count > 0 && run.ch == d.ch && Same(run.attributes, d.attributes, kDrcs)) {
      const uint16_t limit = FirstSentLiterally(state) ? kRunLimitWithLiteral : kRunLimitRepeatOnly;
      run.count += 1;
      if (run.count >= limit) FlushRun(state, col, row, ch, a, d, codes, false);
    } else {
      FlushRun(state, col, row, ch, a, d, codes, false);
      StartRun(state, d);
    }
  } else {
    // A positioning or attribute codes are needed.
    const CellPlan plan_b =
        PlanAttributes(state, col, row, ch, a, ResetAttributes(state.current_attributes));
    d = PlanPosition(state, state.cursor_col, state.cursor_row, col, row, plan_a, plan_b,
                     !state.cursor_known);
    state.cursor_known = true;
    state.last_sent_just_now = false;
    FlushRun(state, col, row, ch, a, d, codes, true);
    [[maybe_unused]] const std::size_t before = codes.size();
    EmitPosition(codes, d, state);
    if (d.attribute_cost > 0) EmitAttributes(codes, d.mask, d.attributes);
    assert(codes.size() - before == d.total_cost);  // the plan's cost is what was written
    if (Has(d.attributes, kDelimiter)) {
      // A delimiter goes out at once: the terminal sets its zone here.
      const CharacterBytes character = CharacterCodes(state, d.ch, d.attributes);
      codes += character.prefix;
      codes += character.bytes;
      state.run.count = 0;
      state.last_sent_char = d.ch;
      state.last_sent_just_now = true;
    } else {
      StartRun(state, d);
    }
  }

  StoreCell(*state.model, d.col, d.row, d.ch, d.attributes);
  state.cursor_col = d.col;
  state.cursor_row = d.row;
  state.current_attributes = d.new_current;
  AdvanceCursor(state, state.current_attributes);
  return codes;
}

std::string FlushPending(EncoderState& state) {
  std::string codes;
  state.rows_advanced = 0;
  state.cleared_to_end = false;
  PendingRun& run = state.run;
  if (run.count == 0) return codes;

  // At the end of the picture a run of spaces that reaches the row's end is
  // cleared by CAN, whatever ORC says.
  if (state.options.OR && run.ch == code::kSpace) {
    const int width = RunWidth(state);
    int e = run.col + width * run.count;
    if (width == 2 && run.col % 2 == 1 && e == kColumns + 1) e = kColumns;
    const bool tall_underlined_text = IsText(run.attributes) &&
                                      Has(run.attributes, kDoubleHeight) &&
                                      Has(run.attributes, kLining);
    if (e == kColumns && !tall_underlined_text) {
      if (run.count > 1) {
        Put(codes, code::kCan);
        state.cursor_col = run.col;
        state.cursor_row = run.row;
        state.current_attributes = run.attributes;
        state.cleared_to_end = true;
      } else {
        Put(codes, code::kSpace);
        state.last_sent_char = code::kSpace;
      }
      run.count = 0;
      RunSent(state);
      state.last_sent_just_now = false;
      return codes;
    }
  }
  SendRun(state, codes);
  return codes;
}

std::string NewLine(EncoderState& state) {
  std::string codes = FlushPending(state);
  Put(codes, code::kLf);
  state.cursor_row += 1;
  if (state.cursor_row > kLastRow) {
    ScrollModel(state);
    state.cursor_row = kLastRow;
  }
  return codes;
}

std::string FinishCodes(EncoderState& state) {
  std::string codes = FlushPending(state);
  if (!state.g0_standard) {
    codes += code::kDesignateG0Standard;
    state.g0_standard = true;
  }
  if (!state.g1_standard) {
    codes += code::kDesignateG1Standard;
    state.g1_standard = true;
  }
  return codes;
}

}  // namespace miralux
