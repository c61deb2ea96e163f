// DRCS cells in greys: every cell's 8x10 pixels split between two of the
// terminal's eight greys, the shape drawn by a DRCS character. In the
// mosaic-side set (G'1) foreground and background are both serial
// attributes; in the text-side set (G'0) the background is a zone
// attribute, the background of the cell to the left (a mosaic gives its
// own), changed only by a delimiter, a space that takes a cell, so a G'0
// character serves a cell on that background, its other grey lit, and the
// change of side costs SI before it and SO after. The two greys and the
// split are chosen together for the least grey error, a colour that differs
// from the one in force counting against the bytes it costs, and so does
// drawing a cell where black would cost nothing; once the character is
// chosen (it may be a near one, the inverse of one, or none: the cell in one
// grey, a space or the full block), its own shape gets the greys that suit
// it; the error a near shape adds is carried on to the neighbouring cells.
//
// Set 1 takes any two greys for the price of their colour codes, and a
// character of it also serves its complement in other greys: it is filled
// first. Set 0 takes the new characters once set 1 is full (typed text, whose
// every cell is a shape of its own, fills set 1 on its first row); a
// character of it serves any later cell of its shape on its zone's
// background. A page one set serves keeps its bytes: the weight of a new
// character counts one set's worth.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "settings/settings.h"
#include "drcs/cell_carry.h"
#include "drcs/drcs_records.h"
#include "picture/sampling.h"
#include "videotex/cell_attributes.h"

namespace miralux {

// The greys a monochrome Minitel shows for the colours 0..7 (0, 40, 50, 60,
// 70, 80, 90 and 100 % of white), on twice the 0..255 scale so that they are
// whole numbers.
inline constexpr std::array<int, 8> kTerminalGreysTwice = {0, 204, 255, 306, 357, 408, 459, 510};

// Weight of one colour code against the grey error (summed over the cell's
// 80 pixels on the 0..255 scale): a colour that differs from the one in
// force costs ESC and the colour, and is worth it when it takes more than
// this much error away. On the companion's test pictures 64 gave less error
// than 96 to 192 for a few per cent more bytes, most on the pictures of
// fine detail, which need their colours most.
inline constexpr int kGreyChangeWeight = 64;

// Weight of leaving a cell black where the screen is black anyway (OV) and
// the cell to its left was left so too, against the grey error: drawn, it
// would cost its character, the cursor's move to it and mostly its colours
// and a definition of its own, as the faint specks of a dark sky do; left
// black, nothing. A cell that follows a drawn one saves little by staying
// black (the cursor is there), and gets no such weight. On the companion's
// test pictures, 600 to 1400 kept the pages of dark pictures within 1.2
// times the bytes of their lit/unlit pages at little error, while the other
// pages stayed much as they were (500 left a dark sky at 1.23 times).
inline constexpr int kBlankSaving = 800;

// The 80 pixel greys of one cell, 0..255, row by row.
using CellGreys = std::array<uint8_t, kCellPixels>;

// Two greys for a shape: the colour of the lit pixels (foreground) and of
// the unlit ones (background). Equal colours: the cell is uniform.
struct GreyPair {
  uint8_t foreground = 0;
  uint8_t background = 0;
};

// The choice for one cell: its greys and its split (lit: foreground).
struct GreySplit {
  GreyPair greys;
  Bitmap lit{};
  uint8_t lit_count = 0;  // 0 or 80 for a uniform cell (the space, the full block)
};

// The colours in force before the cell (those of `current`, the encoder's
// attributes), against which changes are counted.
GreyPair ColoursInForce(CellAttributes current);

// The two greys and the split of the least error plus `weight` for every
// colour that differs from `in_force`, less `blank_saving` for the cell left
// black. Each pixel takes the nearer of the two greys; of the two ways to
// draw a pair (either grey lit), the one with fewer colour changes. A single
// grey (drawn as a space on its background, or as the full block in its
// foreground on the background in force, the one that changes fewer colours)
// is tried first and wins ties.
GreySplit ChooseGreySplit(const CellGreys& cell, GreyPair in_force, int weight = kGreyChangeWeight,
                          int blank_saving = 0);

// The split of a text-side (G'0) character: its unlit pixels show `zone`,
// the background of the zone it stands in, and its lit ones the grey of the
// least error plus `weight` when it is not `foreground_in_force`; each pixel
// takes the nearer of the two. lit_count 0: no grey but the zone's is worth
// lighting a pixel for.
GreySplit ChooseZoneSplit(const CellGreys& cell, uint8_t zone, uint8_t foreground_in_force,
                          int weight = kGreyChangeWeight);

// The greys that suit a given shape: the lit pixels' grey and the unlit
// pixels' grey, each of the least error plus `weight` when it differs from
// the colour of its role in force. A shape with no lit pixel (the space)
// gives one grey for the whole cell as background, black less
// `blank_saving`; one of 80 (the full block), as foreground, the background
// staying the one in force.
GreyPair FitGreys(const CellGreys& cell, const Bitmap& shape, GreyPair in_force,
                  int weight = kGreyChangeWeight, int blank_saving = 0);

// Weight of a new character against the grey error once the sets are full
// (it grows from 0 with the characters used): a near character, or the
// cell in one grey, that adds less error than this is taken instead. A
// definition is about a dozen bytes, and a character once defined serves
// later cells too. On the companion's test pictures, 900 rising from 0 gave
// the pages of least error that beat the mosaic pages (against flat weights
// of 0 to 2000, and 1800 rising); flat weights were stingy with the
// characters of pictures that need few, and spent those of pictures that
// need many too early.
inline constexpr int kDefinitionWeight = 900;

// Cells still to come for each character still free below which the weight
// of a new character falls in proportion, to nothing at the page's end: on
// the companion's test pictures all pages but one ended with 15 to 74
// characters unused. 8 took about 1 % of error off the pictures of fine
// detail for 9 % more bytes in all (1, 2, 4 and 8 tried, each giving less
// error than the one before).
inline constexpr int kCellsPerFreeCharacter = 8;

// Twice the error of drawing the cell as `shape` in `greys`, plus twice
// `weight` for each of them that differs from the colour in force (the
// foreground only where the shape has lit pixels, the background only where
// it has unlit ones), less twice `blank_saving` for the space on black.
int DrawnCostTwice(const CellGreys& cell, const Bitmap& shape, GreyPair greys, GreyPair in_force,
                   int weight = kGreyChangeWeight, int blank_saving = 0);

// Twice the sum over the cell of the wanted grey minus the grey drawn (the
// shape's pixels in the foreground grey, the others in the background grey).
int ResidualTwice(const CellGreys& cell, const Bitmap& shape, GreyPair greys);

// The error carried from cell to cell, in 1/256 of a grey level per pixel.
using GreyCarry = CellCarry<int32_t>;

// The mean error `residual_twice` of cell `column` (twice a sum over its 80 pixels),
// times the BW propagation (in sixteenths), spread to the cells around.
void CarryGreyError(GreyCarry& carry, int column, int residual_twice, int propagation);

// The pixel greys of cell `column` from the sample rows (kept at 0..255), each
// sample repeated over the pixels it stands for as RD asks, with the error
// carried to the cell added and the result held within 0..255.
CellGreys BuildGreyCell(const Sampling& sampling, const Settings& settings, int column, const GreyCarry& carry);

}  // namespace miralux
