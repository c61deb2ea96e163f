#include "semigraphic/colour_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace miralux {
namespace {

constexpr int kColours = 8;
constexpr std::array<float, 3> kRowHeight = {3, 4, 3};  // tenths of a character row
constexpr std::array<float, 3> kPerHeight = {1.0f / 3, 1.0f / 4, 1.0f / 3};
// Floyd and Steinberg's shares, in sixteenths: right, down left, down, down right.
constexpr float kRight = 7.0f / 16, kDownLeft = 3.0f / 16, kDown = 5.0f / 16, kDownRight = 1.0f / 16;
// What the error a cell leaves to the blocks after it weighs against its
// own: it is what they must draw on top of their own light.
constexpr float kOwedWeight = 2.0f;
// How far a block's owed error may take it past the colours' range: beyond
// this no pair of colours can pay it back, and it would only spread.
constexpr float kMaxOwed = 0.5f;

struct Vec {
  float r = 0, g = 0, b = 0;
};
Vec operator+(Vec a, Vec b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Vec operator-(Vec a, Vec b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Vec operator*(float k, Vec a) { return {k * a.r, k * a.g, k * a.b}; }
float Norm2(Vec a) { return a.r * a.r + a.g * a.g + a.b * a.b; }
Vec FromRgb(const LinearRgb& c) { return {c.r, c.g, c.b}; }
LinearRgb ToRgb(Vec v) { return {v.r, v.g, v.b}; }
float Clamp(float v) { return std::clamp(v, -kMaxOwed, 1 + kMaxOwed); }
Vec Clamp(Vec v) { return {Clamp(v.r), Clamp(v.g), Clamp(v.b)}; }

const std::array<Vec, kColours> kShown = [] {
  std::array<Vec, kColours> shown{};
  for (int c = 0; c < kColours; ++c) shown[c] = FromRgb(ShownColour(static_cast<ColourIndex>(c)));
  return shown;
}();

// One cell drawn in colours a and b: its blocks' colours, the squared error
// they leave, and the error owed outside it (light times height), to the
// next cell's left blocks and to the next character row's top blocks under
// columns 0, 1 and 2 of this cell (2 is the next cell's left column).
struct CellDrawing {
  std::array<uint8_t, kCellSamples> colour{};
  float error = 0;  // squared error of the blocks, each times its height
  float owed = 0;   // squared error owed outside, on the scale of the blocks it goes to
  std::array<Vec, 3> to_right{};
  std::array<Vec, 3> to_below{};
};

// Block i of the cell is at block row i / 2, block column i % 2.
// Drawing stops, the error past `bound`, once the blocks so far are past it:
// the pair cannot be the best.
CellDrawing DrawCell(const std::array<Vec, kCellSamples>& wanted, uint8_t a, uint8_t b,
                     float bound = std::numeric_limits<float>::max()) {
  CellDrawing d;
  std::array<Vec, kCellSamples> owed{};  // light times height, from the cell's earlier blocks
  for (int i = 0; i < kCellSamples; ++i) {
    const int row = i / 2, column = i % 2;
    const float height = kRowHeight[row];
    const Vec target = Clamp(wanted[i] + kPerHeight[row] * owed[i]);
    const float to_a = Norm2(target - kShown[a]);
    const float to_b = Norm2(target - kShown[b]);
    const uint8_t c = to_b < to_a ? b : a;
    d.colour[i] = c;
    const Vec e = target - kShown[c];
    d.error += height * Norm2(e);
    if (d.error > bound) return d;
    const Vec amount = height * e;
    const bool last_row = row == 2;
    if (column == 0) {
      owed[i + 1] = owed[i + 1] + kRight * amount;
      // Down left is a block already drawn: its share goes straight down.
      if (last_row) {
        d.to_below[0] = d.to_below[0] + (kDownLeft + kDown) * amount;
        d.to_below[1] = d.to_below[1] + kDownRight * amount;
      } else {
        owed[i + 2] = owed[i + 2] + (kDownLeft + kDown) * amount;
        owed[i + 3] = owed[i + 3] + kDownRight * amount;
      }
    } else {
      d.to_right[row] = d.to_right[row] + kRight * amount;
      if (last_row) {
        d.to_below[0] = d.to_below[0] + kDownLeft * amount;
        d.to_below[1] = d.to_below[1] + kDown * amount;
        d.to_below[2] = d.to_below[2] + kDownRight * amount;
      } else {
        owed[i + 1] = owed[i + 1] + kDownLeft * amount;
        owed[i + 2] = owed[i + 2] + kDown * amount;
        d.to_right[row + 1] = d.to_right[row + 1] + kDownRight * amount;
      }
    }
  }
  for (int r = 0; r < 3; ++r) {
    d.owed += kPerHeight[r] * Norm2(d.to_right[r]) + kPerHeight[0] * Norm2(d.to_below[r]);
  }
  return d;
}

// The pairs worth drawing for a cell: those whose blocks, each in the
// nearer of the two colours and with no error carried, come closest to
// the cell; a pair is a * 8 + b with a <= b.
constexpr int kPairsDrawn = 3;
std::array<int, kPairsDrawn> LikelyPairs(const std::array<Vec, kCellSamples>& wanted) {
  // distance[c][i]: block i from colour c, the blocks side by side (and two
  // of nothing) so that a pair's sum goes eight at a time.
  constexpr int kLanes = 8;
  std::array<std::array<float, kLanes>, kColours> distance{};
  // The colour index of a terminal code (bit 0 red, bit 1 green, bit 2 blue).
  constexpr std::array<int, kColours> kIndexOfCode = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int i = 0; i < kCellSamples; ++i) {
    const Vec w = Clamp(wanted[i]);
    const float h = kRowHeight[i / 2];
    // Each channel's part, off and on: the colours are the corners of the cube.
    const float off[3] = {h * w.r * w.r, h * w.g * w.g, h * w.b * w.b};
    const float on[3] = {h * (1 - w.r) * (1 - w.r), h * (1 - w.g) * (1 - w.g), h * (1 - w.b) * (1 - w.b)};
    for (int code = 0; code < kColours; ++code) {
      distance[kIndexOfCode[code]][i] =
          ((code & 1) ? on[0] : off[0]) + ((code & 2) ? on[1] : off[1]) + ((code & 4) ? on[2] : off[2]);
    }
  }
  std::array<int, kPairsDrawn> best{};
  std::array<float, kPairsDrawn> best_cost{};
  best_cost.fill(std::numeric_limits<float>::max());
  for (int a = 0; a < kColours; ++a) {
    for (int b = a; b < kColours; ++b) {
      float cost = 0;
      for (int i = 0; i < kLanes; ++i) cost += std::min(distance[a][i], distance[b][i]);
      // Kept in order, the worst last.
      for (int k = 0; k < kPairsDrawn; ++k) {
        if (cost < best_cost[k]) {
          for (int m = kPairsDrawn - 1; m > k; --m) {
            best_cost[m] = best_cost[m - 1];
            best[m] = best[m - 1];
          }
          best_cost[k] = cost;
          best[k] = a * kColours + b;
          break;
        }
      }
    }
  }
  return best;
}

// Bytes of colour codes a cell in colours a and b needs after a cell in
// colours p and q (a colour code is two bytes).
int ChangeBytes(uint8_t a, uint8_t b, uint8_t p, uint8_t q) {
  const bool has_a = a == p || a == q;
  const bool has_b = b == p || b == q;
  if (a == b) return has_a ? 0 : 2;
  return 2 * ((has_a ? 0 : 1) + (has_b ? 0 : 1));
}

}  // namespace

void BeginColourChoice(int cells, ColourChoiceState& state) {
  state.carried.assign(2 * static_cast<std::size_t>(std::max(cells, 0)) + 1, LinearRgb{});
}

std::vector<MosaicBlocks> ChooseColourRow(const std::array<std::vector<LinearRgb>, 3>& rows, int cells,
                                          ColourChoiceState& state) {
  std::vector<MosaicBlocks> chosen(static_cast<std::size_t>(cells));
  std::vector<Vec> below(2 * static_cast<std::size_t>(cells) + 1);  // owed to the next character row
  std::array<Vec, 3> from_left{};
  bool have_previous = false;
  uint8_t previous_a = 0, previous_b = 0;
  std::array<uint8_t, kCellSamples> previous_colours{};
  for (int k = 0; k < cells; ++k) {
    std::array<Vec, kCellSamples> wanted{};
    for (int i = 0; i < kCellSamples; ++i) {
      const int row = i / 2;
      const auto column = static_cast<std::size_t>(2 * k + i % 2);
      Vec owed{};
      if (i % 2 == 0) owed = owed + from_left[row];
      if (row == 0) owed = owed + FromRgb(state.carried[column]);
      wanted[i] = FromRgb(rows[row][column]) + kPerHeight[row] * owed;
    }
    CellDrawing best;
    float best_cost = std::numeric_limits<float>::max();
    uint8_t best_a = 0, best_b = 0;
    // The previous cell's pair first (it often costs no byte, and bounds
    // the others early), then the likeliest ones.
    std::array<int, kPairsDrawn + 1> pairs{};
    std::size_t tried = 0;
    if (have_previous) pairs[tried++] = std::min(previous_a, previous_b) * kColours + std::max(previous_a, previous_b);
    for (int pair : LikelyPairs(wanted)) {
      if (tried == 0 || pair != pairs[0]) pairs[tried++] = pair;
    }
    for (std::size_t p = 0; p < tried; ++p) {
      const auto a = static_cast<uint8_t>(pairs[p] / kColours);
      const auto b = static_cast<uint8_t>(pairs[p] % kColours);
      // The colour codes are known before the blocks: the least bytes the
      // pair may cost (its look may still repeat the cell before).
      const bool may_repeat = (1u << a | 1u << b) == (1u << previous_a | 1u << previous_b) ||
                              (previous_a == previous_b && (a == previous_a || b == previous_a));
      const float least_bytes =
          have_previous && !may_repeat
              ? state.byte_weight * static_cast<float>(1 + ChangeBytes(a, b, previous_a, previous_b))
              : 0.0f;
      const CellDrawing d = DrawCell(wanted, a, b, best_cost - least_bytes);
      if (d.error + least_bytes >= best_cost) continue;
      float cost = d.error + kOwedWeight * d.owed;
      if (have_previous) {
        // A cell that looks as the one before it goes on the repetition.
        const int bytes = d.colour == previous_colours ? 0 : 1 + ChangeBytes(a, b, previous_a, previous_b);
        cost += state.byte_weight * static_cast<float>(bytes);
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = d;
        best_a = a;
        best_b = b;
      }
    }
    // A pair whose blocks all came out in one colour is that colour alone.
    MosaicBlocks& blocks = chosen[static_cast<std::size_t>(k)];
    blocks.foreground = best.colour[0];
    blocks.background = best.colour[0];
    blocks.pattern = 0;
    for (int i = 0; i < kCellSamples; ++i) {
      if (best.colour[i] == blocks.foreground) {
        blocks.pattern = static_cast<uint8_t>(blocks.pattern | 1u << i);
      } else {
        blocks.background = best.colour[i];
      }
    }
    previous_colours = best.colour;
    previous_a = best_a;
    previous_b = best_b;
    have_previous = true;
    from_left = best.to_right;
    for (std::size_t j = 0; j < 3; ++j) below[2 * static_cast<std::size_t>(k) + j] = below[2 * static_cast<std::size_t>(k) + j] + best.to_below[j];
  }
  for (std::size_t j = 0; j < state.carried.size(); ++j) state.carried[j] = ToRgb(j < below.size() ? below[j] : Vec{});
  return chosen;
}

}  // namespace miralux
