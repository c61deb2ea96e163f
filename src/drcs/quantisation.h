// The two-colour 8x10 cells of one text row: the sample rows filled from the
// picture and brought to 6-bit luminances, thresholded with error diffusion
// (weights 7 right, 1 below right, 5 below, 3 below left, in units of the
// BW propagation / 256), and one cell assembled per column, each sample
// repeated over the pixels it stands for when RD asks for fewer than 8x10.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "settings/settings.h"
#include "drcs/drcs_state.h"
#include "picture/pcx_reader.h"
#include "picture/sampling.h"

namespace miralux {

// Fills SampleRows 1..RD y + 1 for the next text row (row RD y + 1 is the
// first sample row of the row after, read ahead): on the first text row all
// of them, later the read-ahead row becomes row 1 and rows 2.. are read.
// Each sample row averages the next source rows (with TP: the top step for
// rows 1-3 and 11, the middle step for 4-6, the bottom step for 7-10),
// resamples them across and goes through AdjustLuminance.
// scale: the samples as the lit/unlit cells take them (0..63), or kept at
// 0..255 for the cells drawn in greys.
enum LuminanceScale : uint8_t { kSixBitLuminance, kFullLuminance };
void FillRowLines(PcxReader& reader, Sampling& sampling, const Settings& settings,
                  LuminanceScale scale = kSixBitLuminance);

// Every sample of the row: the L limits stretch it to 0..255, the contrast
// lifts (or lowers) the mid-greys by (d x 255 x contrast) div 1638400 with
// d = 16384 - (a - 127)^2, and the result is taken to 0..63.
void AdjustLuminance(std::span<uint8_t> row, const Settings& settings, const Sampling& sampling);

// The same adjustment for every luminance 0..255, before it is taken to
// 0..63: the table the sample rows go through.
using AdjustedGreys = std::array<uint8_t, 256>;
AdjustedGreys AdjustedGreyTable(const Settings& settings, const Sampling& sampling);
void ApplyAdjustedGreys(std::span<uint8_t> row, const AdjustedGreys& table, LuminanceScale scale);

// Thresholds SampleRows 1..RD y at the BW limit, leaving 1 (lit) or 0 per
// sample, and carries each sample's error on into its neighbours and into
// the read-ahead row. first_row: the first text row of the picture, whose
// first sample row takes the rightward share in one extra pass beforehand.
void QuantiseRows(Sampling& sampling, const Settings& settings, bool first_row);

// The cell of column state.column from the quantised sample rows.
void BuildCell(const Sampling& sampling, const Settings& settings, DrcsState& state);

}  // namespace miralux
