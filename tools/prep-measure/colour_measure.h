// The colour pages (/CO+) as a colour screen shows them: for each picture,
// the page made by miralux-prep --colour --stretch and miralux /CO+, played
// through the project's videotex decoder and drawn in the eight colours of a
// colour terminal (code bit 0 red, bit 1 green, bit 2 blue, fully on or off).
// Its seen error: the picture stretched over the window and averaged onto
// the page's 320 x 240 pixels in linear light, and the page, both in linear
// RGB and both blurred by a Gaussian of sigma 4 pixels (one block's width,
// what an eye resolves of a Minitel screen at arm's length), compared pixel
// by pixel in OKLab (Euclidean distance times 100), the mean over the
// window. Beside it the same for a plain reference page (Floyd-Steinberg
// error diffusion over the blocks in linear RGB to the eight colours, the
// nearest in OKLab, then every cell reduced to its two most frequent
// colours) and the bytes of the grey page of the same picture; and the DRCS
// page in colour (miralux-prep --colour --for drcs --stretch, miralux
// /DG+ /CO+), its seen error and its bytes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "prep-measure/grey_drcs_measure.h"

namespace miralux::measure {

// A picture of the window, 320 x 240 pixels, linear red, green and blue.
struct LinearPicture {
  int width = 0;
  int height = 0;
  std::vector<std::array<float, 3>> pixels;
};

// The window of a page (its 40 x 24 cells from row 1, 320 x 240 pixels)
// played through the decoder and drawn as a colour screen draws it, in
// linear RGB.
LinearPicture PagePicture(const std::string& page);

// The seen error of `page` against `picture` (the same size).
double SeenError(const LinearPicture& picture, const LinearPicture& page);

// The reference page of a picture of the window.
LinearPicture ReferencePage(const LinearPicture& picture);

// Prints the table for `pictures` and whether the aims are met: every
// colour page's seen error below its reference page's, 15 % below on
// average, at most 3 times the bytes of the grey page; every photograph's
// DRCS colour page below its mosaic colour page. Returns 0 when they are,
// 1 when not, 2 when a step fails.
int MeasureColour(const GreyDrcsRun& run, const std::vector<std::string>& pictures);

}  // namespace miralux::measure
