// The best a semigraphic page can do on a picture, whatever it costs: every
// cell in the best two of the terminal's eight greys, every block in the
// nearer of the two. Its mean error against the picture is the format's
// limit, the figure a page is measured against.
#pragma once

#include <array>
#include <vector>

namespace miralux::measure {

// The eight greys (0..255 scale) a page is shown in, in any order.
using ShownGreys = std::array<double, 8>;

// The mean absolute difference (0..255 scale) between the greys of `blocks`
// (a semigraphic grid of `columns` x `rows` blocks, 2 x 3 a cell, row by
// row) and the best page of the format on them, shown in `greys`.
double FormatLimit(const std::vector<double>& blocks, int columns, int rows, const ShownGreys& greys);

// The greys the project's decoder draws the eight colours in: those every
// page is measured in.
ShownGreys DecoderGreys();

// How far `error` lies above `limit`, as a fraction of it (0.05: 5 % above).
double AboveLimit(double error, double limit);

}  // namespace miralux::measure
