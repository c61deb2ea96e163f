// DRCS cells in colour: every cell's 8x10 pixels, in linear light, split
// between two of the eight colours a colour screen shows, the shape drawn by
// a DRCS character of the mosaic-side set. The two colours and the split are
// chosen together for the least squared error in linear light, a colour that
// differs from the one in force counting against the bytes it costs, as the
// mosaic colour choice weighs them; once the character is chosen, its own
// shape gets the colours that suit it.
#pragma once

#include <array>

#include "drcs/drcs_records.h"
#include "drcs/grey_cells.h"
#include "picture/colour_sampling.h"
#include "semigraphic/colour_choice.h"

namespace miralux {

// The 80 pixel colours of one cell, row by row.
using CellColours = std::array<LinearRgb, kCellPixels>;

// What a colour change weighs against a cell's squared error summed over its
// 80 pixels: the two bytes of its code at the mosaic choice's weight a byte,
// a block's error there counting its height in tenths of a row (a cell's six
// blocks 20 tenths in all, its 80 pixels a quarter of a tenth each).
inline constexpr float kColourChangePixelWeight = 2 * kColourByteWeight * 4;

// The two colours and the split of the least squared error plus `weight` for
// every colour that differs from `in_force`. Each pixel takes the nearer of
// the two colours; of the two ways to draw a pair (either colour lit), the
// one with fewer colour changes. A single colour (a space on that
// background, or the full block in that foreground on the background in
// force, the one that changes fewer colours) is tried first and wins ties.
// A pair's sum stops once it is past the best so far.
GreySplit ChooseColourSplit(const CellColours& cell, GreyPair in_force,
                            float weight = kColourChangePixelWeight);

// The colours that suit a given shape: the lit pixels' colour and the unlit
// pixels' colour, each of the least squared error plus `weight` when it
// differs from the colour of its role in force. A shape with no lit pixel
// gives one colour for the whole cell as background, one of 80 as
// foreground, the other role staying as it is in force.
GreyPair FitColours(const CellColours& cell, const Bitmap& shape, GreyPair in_force,
                    float weight = kColourChangePixelWeight);

// The squared error of drawing the cell as `shape` in `colours`, plus
// `weight` for each of them that differs from the colour in force (the
// foreground only where the shape has lit pixels, the background only where
// it has unlit ones).
float ColourDrawnCost(const CellColours& cell, const Bitmap& shape, GreyPair colours, GreyPair in_force,
                      float weight = kColourChangePixelWeight);

}  // namespace miralux
