// What a prepared picture is made for: the conversion mode, the destination
// window in character cells (as the converter's /M option gives it), the
// sample grid that conversion reads from the picture, and where the picture
// goes in it (fitted with a background, cropped to fill, or stretched).
//
// The Minitel screen is 40 cells by 25 rows of 8x10 pixels on a 4:3 tube, so
// one of its pixels is 25/24 as wide as it is high. The prepared picture has
// 8x10 pixels a cell, the terminal's own pixels: in the semigraphic mode a
// cell's six blocks are 4 pixels wide and 3, 4 and 3 pixels high (the block
// rows of a mosaic, and the 3/10, 4/10, 3/10 sample rows the converter takes),
// in the DRCS mode every pixel is one sample. The converter then averages
// whole pixels only: nothing is resampled twice.
#pragma once

#include <cstdint>
#include <vector>

namespace miralux::prep {

enum class PrepMode : uint8_t { Semigraphic, Drcs };

enum class FitMode : uint8_t {
  Fit,      // the whole picture, the rest of the window in the background grey
  Fill,     // the window filled, the picture cropped to its aspect
  Stretch,  // the whole picture on the whole window, its aspect changed
};

// Destination window in character cells, as the converter's /M option.
struct PrepWindow {
  int column = 0;
  int row = 1;
  int width = 40;
  int height = 24;
};

inline constexpr int kScreenColumns = 40;
inline constexpr int kScreenRows = 25;
inline constexpr int kCellPixelWidth = 8;
inline constexpr int kCellPixelHeight = 10;
// Width over height of one terminal pixel: (4/3) / (320/250).
inline constexpr double kPixelAspect = 25.0 / 24.0;

// The window as the converter uses it: a column of 40 or more becomes 0, a
// row of 25 or more 0, a width or height of 0 becomes 1, and a window that
// runs past column 40 is cut there (to 1 cell at least).
PrepWindow ClampWindow(PrepWindow window);

// The grid of samples over the prepared picture: each sample is a rectangle
// of whole pixels, given by its edges.
struct SampleGrid {
  int pixel_width = 0;            // the prepared picture, in pixels
  int pixel_height = 0;
  std::vector<int> column_edges;  // samples across + 1 edges, 0 .. pixel_width
  std::vector<int> row_edges;     // samples down + 1 edges, 0 .. pixel_height
  int Columns() const { return static_cast<int>(column_edges.size()) - 1; }
  int Rows() const { return static_cast<int>(row_edges.size()) - 1; }
};

// The grid of `mode` over a (clamped) window.
SampleGrid GridFor(PrepMode mode, const PrepWindow& window);

// Which part of the source (in source pixels, square) lands where on the
// prepared picture (in its pixels).
struct Placement {
  double source_x0 = 0, source_y0 = 0, source_x1 = 0, source_y1 = 0;
  double target_x0 = 0, target_y0 = 0, target_x1 = 0, target_y1 = 0;
};

// How far a fitted picture's shape may lie from the window's, as a part of
// the window's width or height, and still fill it whole: a 4:3 picture on
// the whole screen (the window's 40 x 24 cells are 4 % wider) is drawn
// over the whole window, not between two bars of 0.8 cells.
inline constexpr double kNearShape = 0.05;

// Places a source of `source_width` x `source_height` pixels on a prepared
// picture of `target_width` x `target_height` terminal pixels, centred; a
// fitted picture within kNearShape of the window's shape is stretched.
Placement PlacePicture(FitMode fit, int source_width, int source_height, int target_width,
                       int target_height);

}  // namespace miralux::prep
