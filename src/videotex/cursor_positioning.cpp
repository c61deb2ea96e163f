#include "videotex/cursor_positioning.h"

#include <cassert>
#include <cstdlib>
#include <limits>
#include <optional>

#include "videotex/videotex_codes.h"

namespace miralux {

namespace code = videotex_code;

namespace {

constexpr int kHalfRow = 20;   // of 40 columns
constexpr int kPageRows = 24;  // rows 1..24
constexpr int kHalfPage = 12;  // of the 24 page rows
constexpr int kCsiThreshold = 5;

// Costs of the prefixes.
constexpr int kCrCost = 1;
constexpr int kRsCost = 1;
constexpr int kUsCost = 3;          // US row column
constexpr int kCsiHomeCost = 3;     // ESC [ H
constexpr int kCsiPositionCost = 3; // ESC [ ... H without parameters

// Bytes of a CSI sequence moving n positions: ESC, [, the digits, the final byte.
int CsiMoveCost(int n) { return n < 10 ? 4 : 5; }

void AppendDecimal(std::string& codes, int n) { codes += std::to_string(n); }

void AppendMove(std::string& codes, int8_t count, uint8_t single_step, uint8_t csi_final) {
  if (count > 0) {
    codes.append(static_cast<std::size_t>(count), static_cast<char>(single_step));
  } else if (count < 0) {
    codes.push_back(static_cast<char>(code::kEsc));
    codes.push_back(static_cast<char>(code::kCsiIntroducer));
    AppendDecimal(codes, -count);
    codes.push_back(static_cast<char>(csi_final));
  }
}

}  // namespace

CursorMoves CountMoves(const EncoderState& state, uint8_t fc, uint8_t fr, uint8_t tc,
                       uint8_t tr, bool wrap) {
  const bool dc = state.options.DC;
  CursorMoves moves;
  int from_row = fr;

  // Columns; a wrap through the row's end changes the row moved from.
  const int dcol = tc - fc;
  if (dcol < 0) {
    if (wrap && -dcol > kHalfRow && (from_row + 1 < kRows || dc)) {
      moves.right = static_cast<int8_t>(dcol + kColumns);
      from_row += 1;
      if (from_row == kRows) from_row = kFirstPageRow;
    } else {
      moves.left = static_cast<int8_t>(-dcol);
    }
  } else {
    if (wrap && dcol > kHalfRow && (from_row > kFirstPageRow || dc)) {
      moves.left = static_cast<int8_t>(kColumns - dcol);
      from_row -= 1;
      if (from_row < kFirstPageRow) from_row = kLastRow;
    } else {
      moves.right = static_cast<int8_t>(dcol);
    }
  }

  // Rows; with DC the page wraps between rows 24 and 1.
  const int drow = tr - from_row;
  if (drow < 0) {
    if (wrap && -drow > kHalfPage && dc) {
      moves.down = static_cast<int8_t>(drow + kPageRows);
    } else {
      moves.up = static_cast<int8_t>(-drow);
    }
  } else {
    if (wrap && drow > kHalfPage && dc) {
      moves.up = static_cast<int8_t>(kPageRows - drow);
    } else {
      moves.down = static_cast<int8_t>(drow);
    }
  }
  moves.cost = static_cast<uint16_t>(moves.left + moves.right + moves.down + moves.up);
  return moves;
}

CursorMoves CountRowMoves(uint8_t fc, uint8_t tc) {
  CursorMoves moves;
  const int d = tc - fc;
  if (d < 0) {
    moves.left = static_cast<int8_t>(-d);
  } else {
    moves.right = static_cast<int8_t>(d);
  }
  moves.cost = static_cast<uint16_t>(std::abs(d));
  return moves;
}

CursorMoves UseCsiMoves(CursorMoves moves) {
  for (int8_t* count : {&moves.left, &moves.right, &moves.down, &moves.up}) {
    const int n = *count;
    if (n >= kCsiThreshold) {
      moves.cost = static_cast<uint16_t>(moves.cost - n + CsiMoveCost(n));
      *count = static_cast<int8_t>(-n);
    }
  }
  return moves;
}

CellPlan PlanPosition(const EncoderState& state, uint8_t fc, uint8_t fr, uint8_t tc,
                      uint8_t tr, const CellPlan& plan_a, const CellPlan& plan_b,
                      bool cursor_unknown) {
  const int a = plan_a.attribute_cost;
  const int b = plan_b.attribute_cost;
  const bool known = !cursor_unknown;

  struct Candidate {
    PositionKind kind;
    CursorMoves moves;
    int cost;
  };
  std::optional<Candidate> best;
  auto best_cost = [&] { return best ? best->cost : std::numeric_limits<int>::max(); };
  // Earlier candidates win ties.
  auto offer = [&](PositionKind kind, CursorMoves moves, int cost) {
    if (cost < best_cost()) best = Candidate{kind, moves, cost};
  };
  auto moves_from = [&](uint8_t c, uint8_t r) { return CountMoves(state, c, r, tc, tr, true); };
  auto csi_moves_from = [&](uint8_t c, uint8_t r) {
    return UseCsiMoves(CountMoves(state, c, r, tc, tr, false));
  };
  const CursorMoves none;

  if (known && fr == kStatusRow) {
    // Case 1: the cursor is in the status row.
    if (tr == kStatusRow) {
      const CursorMoves relative = CountRowMoves(fc, tc);
      offer(PositionKind::Relative, relative, relative.cost + a);
      const CursorMoves from_start = CountRowMoves(0, tc);
      offer(PositionKind::CarriageReturn, from_start, from_start.cost + kCrCost + a);
      offer(PositionKind::UnitSeparator, none, kUsCost + b);
    } else {
      // Relative moves out of the status row are not used.
      const CursorMoves home = moves_from(0, kFirstPageRow);
      offer(PositionKind::RecordSeparator, home, home.cost + kRsCost + b);
      offer(PositionKind::UnitSeparator, none, kUsCost + b);
      if (state.options.CSI && b + 5 < best_cost()) {
        const CursorMoves csi_home = csi_moves_from(0, kFirstPageRow);
        offer(PositionKind::RecordSeparator, csi_home, csi_home.cost + kRsCost + b);
      }
    }
  } else if (tr == kStatusRow) {
    // Case 2: into the status row from elsewhere or from nowhere known.
    offer(PositionKind::StatusRow, none, kUsCost + b);
  } else {
    // Case 3: into the page.
    if (known) {
      const CursorMoves relative = moves_from(fc, fr);
      offer(PositionKind::Relative, relative, relative.cost + a);
      const CursorMoves from_start = moves_from(0, fr);
      offer(PositionKind::CarriageReturn, from_start, from_start.cost + kCrCost + a);
    }
    const CursorMoves home = moves_from(0, kFirstPageRow);
    offer(PositionKind::RecordSeparator, home, home.cost + kRsCost + b);
    offer(PositionKind::UnitSeparator, none, kUsCost + b);
    if (state.options.CSI) {
      if (a + 3 < best_cost()) {
        int cost = a + kCsiPositionCost;
        if (tc >= 1 && tc <= 8) cost += 2;  // ; and one digit of tc + 1
        if (tc >= 9) cost += 3;             // ; and two digits
        if (tr >= 2 && tr <= 9) cost += 1;  // row 1 is left out
        if (tr >= 10) cost += 2;
        offer(PositionKind::CsiAbsolute, none, cost);
        if (a + 4 < best_cost()) {
          if (known) {
            const CursorMoves relative = csi_moves_from(fc, fr);
            offer(PositionKind::Relative, relative, relative.cost + a);
            const CursorMoves from_start = csi_moves_from(0, fr);
            offer(PositionKind::CarriageReturn, from_start, from_start.cost + kCrCost + a);
          }
          const CursorMoves csi_home = csi_moves_from(0, kFirstPageRow);
          offer(PositionKind::CsiHome, csi_home, csi_home.cost + kCsiHomeCost + a);
        }
      }
      if (b + 5 < best_cost()) {
        const CursorMoves csi_home = csi_moves_from(0, kFirstPageRow);
        offer(PositionKind::RecordSeparator, csi_home, csi_home.cost + kRsCost + b);
      }
    }
  }

  assert(best.has_value());
  CellPlan plan = ResetsAttributes(best->kind) ? plan_b : plan_a;
  plan.kind = best->kind;
  plan.moves = best->moves;
  plan.total_cost = static_cast<uint16_t>(best->cost);
  return plan;
}

void EmitPosition(std::string& codes, const CellPlan& plan, EncoderState& state) {
  auto put = [&codes](uint8_t byte) { codes.push_back(static_cast<char>(byte)); };
  switch (plan.kind) {
    case PositionKind::Relative:
      break;
    case PositionKind::CarriageReturn:
      put(code::kCr);
      break;
    case PositionKind::RecordSeparator:
      put(code::kRs);
      break;
    case PositionKind::UnitSeparator:
      put(code::kUs);
      put(static_cast<uint8_t>(code::kUsRowBase + plan.row));
      put(static_cast<uint8_t>(code::kUsColumnBase + plan.col));
      break;
    case PositionKind::CsiAbsolute:  // ESC [ row ; column H, row 1 and column 1 left out
      put(code::kEsc);
      put(code::kCsiIntroducer);
      if (plan.row > 1) AppendDecimal(codes, plan.row);
      if (plan.col > 0) {
        put(code::kCsiSeparator);
        AppendDecimal(codes, plan.col + 1);
      }
      put(code::kCsiPosition);
      break;
    case PositionKind::CsiHome:  // ESC [ H
      put(code::kEsc);
      put(code::kCsiIntroducer);
      put(code::kCsiPosition);
      break;
    case PositionKind::StatusRow:  // US 0x40 column: the terminal resets its designations
      put(code::kUs);
      put(code::kUsRowBase);
      put(static_cast<uint8_t>(code::kUsColumnBase + plan.col));
      state.g0_standard = true;
      state.g1_standard = true;
      break;
  }
  if (plan.moves.cost != 0) {
    AppendMove(codes, plan.moves.left, code::kBs, code::kCsiLeft);
    AppendMove(codes, plan.moves.right, code::kHt, code::kCsiRight);
    AppendMove(codes, plan.moves.down, code::kLf, code::kCsiDown);
    AppendMove(codes, plan.moves.up, code::kVt, code::kCsiUp);
  }
}

}  // namespace miralux
