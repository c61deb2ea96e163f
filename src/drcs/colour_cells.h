// DRCS cells in colour: every cell's 8x10 pixels, in linear light, drawn in
// two of the eight colours a colour screen shows, the shape a DRCS
// character. A cell is judged as it is seen: a Minitel's pixels are fine
// beside what an eye resolves of the screen at arm's length, so the error
// counted is that of the mean light of each quarter of the cell (4x5
// pixels), and two colours mixed in a fine pattern show the colour between
// them. The shape wanted for two colours is that mix: each pixel's place
// between the two colours against an ordered threshold, which keeps an edge
// where the picture has one and gives a flat area the same shape wherever
// it has the same mix, so that one character serves it all. A colour that
// differs from the one in force counts against the bytes it costs, as the
// mosaic colour choice weighs them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "settings/settings.h"
#include "drcs/drcs_records.h"
#include "drcs/grey_cells.h"
#include "picture/colour_sampling.h"

namespace miralux {

// The cell's quarters, 4 pixels across and 5 down, in which the light is
// compared.
inline constexpr int kColourRegionWidth = 4;
inline constexpr int kColourRegionHeight = 5;
inline constexpr int kColourRegions = (8 / kColourRegionWidth) * (10 / kColourRegionHeight);
inline constexpr int kColourRegionPixels = kColourRegionWidth * kColourRegionHeight;

// The cell's 2x2 blocks, 4 across and 5 down, whose light is compared too,
// at kColourDetailWeight: the quarters alone would take any shape of the
// right mix for a cat's eye, and an edge within a quarter would be lost.
inline constexpr int kColourBlocks = 20;
inline constexpr int kColourBlockPixels = 4;

// What the blocks' error weighs against the quarters'. Measured on the test
// pictures: 0.25 keeps the eyes and edges a person sees for 4 % more seen
// error on average (and less on the worst picture) and 9 % more bytes; 0.5
// and 1 took 8 and 26 % more error.
inline constexpr float kColourDetailWeight = 0.25f;

// One cell's pixels, row by row, the mean light of each quarter (top left,
// top right, bottom left, bottom right) and that light as seen: as the
// stored values of sRGB, which follow what an eye tells apart in the dark
// and in the light more closely than light itself; and the blocks' light
// as seen, row by row.
struct ColourCell {
  std::array<LinearRgb, kCellPixels> pixels{};
  std::array<LinearRgb, kColourRegions> means{};
  std::array<LinearRgb, kColourRegions> seen{};
  std::array<LinearRgb, kColourBlocks> block_seen{};
  // The error of each quarter's and each block's channel with k of its
  // pixels lit in that channel and the others dark, weighed as the error
  // is counted: [channel][quarter or block][k].
  std::array<std::array<std::array<float, kColourRegionPixels + 1>, kColourRegions>, 3> quarter_error{};
  std::array<std::array<std::array<float, kColourBlockPixels + 1>, kColourBlocks>, 3> block_error{};
  // The same summed over the cell with every pixel dark, or every pixel lit,
  // in a channel: the quarters' ([channel][0] and [channel][1]), and the
  // quarters' and the blocks' together.
  std::array<std::array<float, 2>, 3> quarters_flat{};
  std::array<std::array<float, 2>, 3> flat{};
  // The pixels' light channel by channel (red, green, blue), quarter after
  // quarter: the order in which the mixes are counted.
  std::array<std::array<float, kCellPixels>, 3> by_quarter{};
};

// A cell from its 80 pixel colours.
ColourCell MakeColourCell(const std::array<LinearRgb, kCellPixels>& pixels);

// What a colour change weighs against a cell's error (the squared error of
// its quarters' seen light, each times its 20 pixels). Measured on the test
// pictures by the seen error of the pages (OKLab after a blur of a block's
// width): 4 gave nearly the least for the bytes (2: 4 % less error for 9 %
// more bytes; 6: 5 % more error); at the weight of a colour code's two
// bytes in the mosaic colour choice, a drawing stayed in the colours in
// force along most of a row, in streaks.
inline constexpr float kColourChangeWeight = 4;

// The weight of a new character once the sets are full, the grey choice's
// kDefinitionWeight on this scale (measured as above: 10 gave less error
// than 20 and 40, and as little as 5 for fewer bytes).
inline constexpr float kColourDefinitionWeight = 10;

// No cell is left black for what that saves (the grey choice's
// kBlankSaving): a dim cell's light left undrawn would be owed to the next
// cell drawn, which shows it as a trail.

// Keeps `item` among the cheapest so far: `kept` holds them by rising
// `cost`, its unused entries costing the most a cost can; an item that costs
// no less than the last kept is left out.
template <typename Item, std::size_t kCount>
void KeepCheapest(std::array<Item, kCount>& kept, const Item& item) {
  auto place = kept.end();
  while (place != kept.begin() && item.cost < std::prev(place)->cost) --place;
  if (place == kept.end()) return;
  std::move_backward(place, kept.end() - 1, kept.end());
  *place = item;
}

// The two colours and the split of the least error plus `weight` for every
// colour that differs from `in_force`. A single colour (a space on it, or the full block in it, the one
// that changes fewer colours) is tried first and wins ties; then every pair,
// drawn as their mix, lit the way that changes fewer colours.
GreySplit ChooseColourSplit(const ColourCell& cell, GreyPair in_force, float weight = kColourChangeWeight);

// The split of a text-side (G'0) character: its unlit pixels show `zone`,
// the background of the zone it stands in, its lit ones the colour of the
// least error plus `weight` when it is not `foreground_in_force`, drawn as
// the mix of the two. lit_count 0: no colour mixed with the zone's is worth
// a pixel.
GreySplit ChooseColourZoneSplit(const ColourCell& cell, uint8_t zone, uint8_t foreground_in_force,
                                float weight = kColourChangeWeight);

// A shape's colours and what drawing the cell so costs.
struct ColourFit {
  GreyPair colours;
  float cost = 0;
};

// The colours that suit a given shape, of the least error plus `weight` for
// each that differs from the colour of its role in force (the foreground only
// where the shape has lit pixels, the background only where it has unlit
// ones). A shape with no lit
// pixel gives one colour for the whole cell as background, one of 80 as
// foreground, the other role staying as it is in force.
ColourFit FitColours(const ColourCell& cell, const Bitmap& shape, GreyPair in_force,
                     float weight = kColourChangeWeight);

// The same judged by the quarters alone: quick, to choose which shapes to
// judge in full.
ColourFit FitColoursByQuarters(const ColourCell& cell, const Bitmap& shape, GreyPair in_force,
                               float weight = kColourChangeWeight);

// The same with the background fixed: a text-side character on its zone's
// background.
ColourFit FitZoneColours(const ColourCell& cell, const Bitmap& shape, uint8_t zone, uint8_t foreground_in_force,
                         float weight = kColourChangeWeight);
ColourFit FitZoneColoursByQuarters(const ColourCell& cell, const Bitmap& shape, uint8_t zone,
                                   uint8_t foreground_in_force, float weight = kColourChangeWeight);

// The cost of drawing the cell as `shape` in `colours`, counted as FitColours
// counts it.
float ColourDrawnCost(const ColourCell& cell, const Bitmap& shape, GreyPair colours, GreyPair in_force,
                      float weight = kColourChangeWeight);

// The cell's mean light less the mean light of `shape` drawn in `colours`.
LinearRgb ColourResidual(const ColourCell& cell, const Bitmap& shape, GreyPair colours);

// The light carried from cell to cell: the mean light a pixel is owed.
using ColourCarry = CellCarry<LinearRgb>;

// The residual of cell `column` times the BW propagation (in sixteenths),
// spread to the cells around.
void CarryColourError(ColourCarry& carry, int column, LinearRgb residual, int propagation);

// The cell `column` from the DRCS grid's sample rows of its character row,
// each sample repeated over the pixels it stands for as RD asks, with the
// light carried to the cell added, every channel held within -0.5..1.5.
ColourCell BuildColourCell(const std::vector<std::vector<LinearRgb>>& rows, const Settings& settings, int column,
                           const ColourCarry& carry);

}  // namespace miralux
