// The colour choice of a mosaic page for colour screens: every cell drawn in
// two of the eight colours a colour terminal shows (code bit 0 red, bit 1
// green, bit 2 blue, each fully on or off), its blocks in those two with the
// error left over carried to the blocks not drawn yet (error diffusion in
// linear light, as Floyd and Steinberg spread it, kept inside the cell's two
// colours). Each cell's two colours are those that leave the least error in
// it and owed past it, the bytes they cost weighed against that error, among
// the pair of the cell before and the three pairs likeliest for the cell.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/colour_sampling.h"
#include "semigraphic/mosaic_cell.h"
#include "videotex/cell_attributes.h"

namespace miralux {

// What one byte of a cell's codes (its character when it does not repeat the
// cell before, a colour code two) weighs against its squared error in linear
// light, each block's times its height in tenths of a row: measured on the
// test pictures, the weight at which the pages' bytes stay within 3 times
// those of the grey page with their seen error still far below a plain
// error diffusion's.
inline constexpr float kColourByteWeight = 4.0f;

// What the choice carries from one character row to the next.
struct ColourChoiceState {
  // Error owed to the top blocks of the next character row, one per block
  // column (light times the block's height, in tenths of a row).
  std::vector<LinearRgb> carried;
  float byte_weight = kColourByteWeight;
};

// Empties the carried error for a row of `cells` cells.
void BeginColourChoice(int cells, ColourChoiceState& state);

// The blocks of every cell of one character row, from its three sample rows
// (2 samples a cell across: top, middle and bottom block rows), left to
// right. Each pattern's bit i is set where block i shows the foreground, the
// foreground being block 0's colour; a cell of one colour is the full block.
std::vector<MosaicBlocks> ChooseColourRow(const std::array<std::vector<LinearRgb>, 3>& rows, int cells,
                                          ColourChoiceState& state);

}  // namespace miralux
