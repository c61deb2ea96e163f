// The grey levels of a semigraphic page chosen cell by cell. A mosaic cell
// shows two colours at most, and every colour change costs codes on the
// line; the converter, given more levels in a cell, merges them by their
// mean. Choosing the two levels here, with the terminal's real greys, gives
// each block the nearest grey the cell can show.
#pragma once

#include <cstdint>
#include <vector>

namespace miralux::prep {

// Levels (0..7) of the samples of a semigraphic grid of `columns` x `rows`
// samples (2 x 3 a cell), from their greys (0..255 scale): for every cell
// the pair of levels, and each block's level within the pair, of the least
// error between the blocks' greys and the terminal's greys, counting
// `change_weight` for every colour that differs from the cell to its left
// (white on black at the start of a row, as the terminal's attributes are
// there). A colour change is two bytes (ESC and the colour), worth making
// when it takes more than the weight of error (summed over the six blocks,
// 0..255 scale) away.
std::vector<uint8_t> ChooseMosaicLevels(const std::vector<double>& greys, int columns, int rows,
                                        double change_weight);

// How far above the best the format can do a page may lie: the error of the
// levels of change weight 0 (every cell in its best pair, whatever the
// codes), times 1 + this. A fixed weight cannot hold a page near its best:
// on a drawing of flat greys the terminal shows exactly, whatever error is
// left lies at the edges, where a weight of 16 keeps too many colours.
inline constexpr double kErrorAboveBest = 0.015;

// The weights tried, the largest first.
inline constexpr double kChangeWeights[] = {64, 48, 32, 24, 16, 12, 8, 6, 4, 2, 1};

// The levels of the largest change weight whose error (summed over the
// samples, against the terminal's greys) stays within kErrorAboveBest of
// the best page's: the fewest colour changes for a page all but as close to
// its picture as any the format allows.
std::vector<uint8_t> ChooseMosaicLevelsNearBest(const std::vector<double>& greys, int columns, int rows);

// The error of `levels` against `greys`, summed, in the terminal's greys.
double LevelError(const std::vector<double>& greys, const std::vector<uint8_t>& levels);

}  // namespace miralux::prep
