// The state the run owns from the DRCS setup to the saving: both sets with
// their patterns, the standard glyphs, the statistics, the cell being
// converted and the choice made for it. Includes every DRCS record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drcs/drcs_records.h"
#include "drcs/colour_cells.h"
#include "drcs/glyph_tables.h"
#include "drcs/grey_cells.h"
#include "picture/colour_sampling.h"
#include "videotex/code_stream.h"

namespace miralux {

// Everything the DRCS conversion keeps from the setup to the saving. Owned
// by the run.
struct DrcsState {
  std::array<DrcsSet, kDrcsSetCount> sets;
  PatternStore patterns;            // zeroed at the start of a conversion
  DrcsStats stats;
  bool forced_near = false;         // the near match accepts its best candidate
  uint16_t remaining_chars = 0;     // characters still allocatable
  uint16_t remaining_cells = 0;     // cells not yet converted
  uint16_t near_threshold = 0;      // agreeing pixels a near match needs, set per cell
  std::vector<GEntry> exact_entries;  // from GT; empty: no list
  std::vector<GEntry> near_entries;   // from GTP; empty: no list

  Cell cell;                        // the cell of the current column
  CellChoice choice;                // the choice made for it
  uint8_t column = 0;               // the current column, 0 = first of the window

  GlyphTables glyphs;               // mosaic glyphs and every lit count, built per conversion

  CodeStream deferred_codes;        // MT 1 with a negative n: the codes held back

  // DG: cells in two greys each, their characters from both sets.
  bool grey_cells = false;
  CellGreys grey_cell{};            // the pixel greys of the current cell
  GreyPair grey_colours;            // the greys it is drawn in
  GreyCarry grey_carry;             // the error carried on to the cells around

  // DG with CO: the same cells in two of the eight colours (grey_cells is
  // on too, grey_colours holding the colours).
  bool colour_cells = false;
  ColourSampling colour_sampling;   // the picture's light on the DRCS grid
  ColourCell colour_cell;           // the current cell's pixels
  ColourCarry colour_carry;         // the light carried on to the cells around
};

}  // namespace miralux
