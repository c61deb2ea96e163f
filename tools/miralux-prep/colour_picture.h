// The companion's colour output (--colour): the picture's linear red, green
// and blue area-averaged onto the conversion's sample grid, each sample
// drawn as its block of whole pixels in its mean colour (a mosaic block, or
// a single pixel on the DRCS grid), written as a 24-bit PCX (three 8-bit
// planes: red, green, blue lines) that the converter reads for colour pages
// (/CO+, and /DG+ /CO+ on the DRCS grid). Its colours are not chosen here:
// the converter's colour choice carries each cell's error on to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "miralux-prep/grey_picture.h"
#include "miralux-prep/prep_options.h"

namespace miralux::prep {

struct ColourPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3 stored sRGB values, row by row
};

// Keeps the linear colour of every pixel of `pixels` (16-bit RGB or RGBA,
// `channels` values a pixel) in picture.linear_rgb, laid over `background`
// (linear) where it is transparent; `linear_of` is the sRGB curve of every
// 16-bit value.
void KeepColour(const std::vector<uint16_t>& pixels, std::size_t channels, const std::vector<float>& linear_of,
                double background, GreyPicture& picture);

// The picture read with keep_colour, placed and averaged as Prepare does
// for greys; the bars of a fitted picture in the options' background grey.
ColourPicture PrepareColour(const GreyPicture& source, const PrepOptions& options);

// The bytes of the 24-bit PCX file of `picture`.
std::string ColourPcxBytes(const ColourPicture& picture);

// Writes it under `path` ("-": the standard output) as WritePreparedPcx
// does. False with the reason in `error`.
bool WriteColourPcx(const std::string& path, const ColourPicture& picture, std::string& error);

}  // namespace miralux::prep
