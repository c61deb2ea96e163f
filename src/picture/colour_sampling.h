// Colour samples for colour pages: the picture read line by line as linear
// red, green and blue (from a palette, or from the three 8-bit planes of a
// true-colour PCX), area-averaged in linear light onto the semigraphic sample
// grid, so that a cell's six blocks get the mean light of the picture under
// them. The grey path (ReadSourceLine, the luminance tables) is not used.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/pcx_reader.h"
#include "picture/sampling.h"

namespace miralux {

// Linear light, 0 (none) to 1 (full) on each channel.
struct LinearRgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

// A stored sRGB value 0..255 as linear light.
float LinearFromStored(uint8_t value);

// Linear light 0..1 as the sRGB value that stores it, on 0..1.
float StoredFromLinear(float light);

// The light of one pixel in four lanes (the last unused), so that sums go
// four at a time.
struct alignas(16) Light4 {
  float v[4] = {0, 0, 0, 0};
};

// What one sample column takes of a line: source columns first to last, the
// first and the last with the parts they cover, those between them whole.
struct ColumnSpan {
  uint32_t first = 0;
  uint32_t last = 0;
  float first_weight = 0;
  float last_weight = 0;
};

// What the colour sampling keeps between character rows.
struct ColourSampling {
  std::array<LinearRgb, 256> palette{};     // linear colour of every index
  std::array<Light4, 256> palette4{};       // the same in four lanes
  std::array<float, 256> channel_light{};   // linear light of every stored value of a true-colour plane
  std::vector<ColumnSpan> spans;            // target_width spans, made with the first line
  std::vector<uint8_t> plane_bytes;         // one picture line's decoded bytes, plane after plane
  std::vector<LinearRgb> resampled;         // the last line averaged across, target_width colours
  std::vector<double> row_sums;             // a sample row's light being added up, 3 x target_width
  int64_t line_left = 0;                    // 16.16 part of that line not yet taken by a sample row
  std::array<std::vector<LinearRgb>, 3> rows;  // top, middle, bottom sample rows of a character row
  std::vector<std::vector<LinearRgb>> cell_rows;  // the DRCS grid: every sample row of a character row
};

// The light a colour screen shows for a colour index (numbered by grey
// level: 0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow,
// 7 white): code bit 0 red, bit 1 green, bit 2 blue, each fully on or off.
LinearRgb ShownColour(uint8_t colour);

// Makes the linear palette; `black` and `range` (the L setting's limits on
// the 0..255 scale) stretch every stored channel value as the grey path
// stretches a luminance. Called once the picture is open and the geometry
// and the semigraphic setup are made.
void BeginColourSampling(const PcxReader& reader, int black, int range, ColourSampling& colour);

// Fills colour.rows with the next character row's three sample rows, using
// the semigraphic vertical steps and the horizontal step. Lines below the
// source rectangle, or past the end of the data, are colour 0 (black for a
// true-colour picture).
void SampleColourRow(PcxReader& reader, Sampling& sampling, ColourSampling& colour);

// Fills colour.cell_rows with the next `count` sample rows, each the
// vertical step of the DRCS grid (vertical_steps.top) averaged down.
void SampleColourRows(PcxReader& reader, Sampling& sampling, ColourSampling& colour, int count);

}  // namespace miralux
