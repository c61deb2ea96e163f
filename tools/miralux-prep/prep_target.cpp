#include "miralux-prep/prep_target.h"

#include <algorithm>

namespace miralux::prep {
namespace {

// Sample edges inside one cell, in pixels from its left or top edge.
constexpr int kMosaicColumnEdges[] = {0, 4, 8};    // two block columns of 4 pixels
constexpr int kMosaicRowEdges[] = {0, 3, 7, 10};   // block rows of 3, 4 and 3 pixels

std::vector<int> Edges(int cells, int cell_size, const int* cell_edges, int edge_count) {
  std::vector<int> edges;
  edges.push_back(0);
  for (int c = 0; c < cells; ++c) {
    for (int e = 1; e < edge_count; ++e) edges.push_back(c * cell_size + cell_edges[e]);
  }
  return edges;
}

std::vector<int> PixelEdges(int pixels) {
  std::vector<int> edges(static_cast<std::size_t>(pixels) + 1);
  for (int i = 0; i <= pixels; ++i) edges[static_cast<std::size_t>(i)] = i;
  return edges;
}

}  // namespace

PrepWindow ClampWindow(PrepWindow window) {
  if (window.column >= kScreenColumns) window.column = 0;
  if (window.row >= kScreenRows) window.row = 0;
  if (window.width == 0) window.width = 1;
  if (window.height == 0) window.height = 1;
  if (window.column + window.width > kScreenColumns) {
    window.width = std::max(1, kScreenColumns - window.column);
  }
  return window;
}

SampleGrid GridFor(PrepMode mode, const PrepWindow& window) {
  SampleGrid grid;
  grid.pixel_width = window.width * kCellPixelWidth;
  grid.pixel_height = window.height * kCellPixelHeight;
  if (mode == PrepMode::Semigraphic) {
    grid.column_edges = Edges(window.width, kCellPixelWidth, kMosaicColumnEdges, 3);
    grid.row_edges = Edges(window.height, kCellPixelHeight, kMosaicRowEdges, 4);
  } else {
    grid.column_edges = PixelEdges(grid.pixel_width);
    grid.row_edges = PixelEdges(grid.pixel_height);
  }
  return grid;
}

Placement PlacePicture(FitMode fit, int source_width, int source_height, int target_width,
                       int target_height) {
  Placement p;
  p.source_x1 = source_width;
  p.source_y1 = source_height;
  p.target_x1 = target_width;
  p.target_y1 = target_height;
  if (fit == FitMode::Stretch) return p;

  // Scales in terminal pixel heights per source pixel.
  const double across = target_width * kPixelAspect / source_width;
  const double down = static_cast<double>(target_height) / source_height;
  if (fit == FitMode::Fit) {
    const double scale = std::min(across, down);
    const double width = source_width * scale / kPixelAspect;  // in terminal pixels
    const double height = source_height * scale;
    // Bars thinner than that cost a colour change or two on every row for
    // a shape no one would see changed: the picture takes the whole window.
    if (width >= (1 - kNearShape) * target_width && height >= (1 - kNearShape) * target_height) return p;
    p.target_x0 = (target_width - width) / 2;
    p.target_x1 = p.target_x0 + width;
    p.target_y0 = (target_height - height) / 2;
    p.target_y1 = p.target_y0 + height;
  } else {
    const double scale = std::max(across, down);
    const double width = target_width * kPixelAspect / scale;  // in source pixels
    const double height = target_height / scale;
    p.source_x0 = (source_width - width) / 2;
    p.source_x1 = p.source_x0 + width;
    p.source_y0 = (source_height - height) / 2;
    p.source_y1 = p.source_y0 + height;
  }
  return p;
}

}  // namespace miralux::prep
