// The whole preparation of a picture read into linear luminance: its place in
// the window, the area average onto the conversion's sample grid, the tone
// curve, and the prepared picture's pixels.
#pragma once

#include "miralux-prep/grey_picture.h"
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/prep_options.h"
#include "miralux-prep/prepared_picture.h"

namespace miralux::prep {

// The grey (0..255 scale) of the bars of a fitted picture in background
// `level`: the terminal's grey of that level under the Minitel curve, the
// middle of the level (black and white at the ends) under the linear one, so
// that the converter draws them in that level either way.
double BackgroundGrey(int level, ToneCurve curve);

// That grey of the options' background as linear luminance: the bars, and
// what shows through transparent parts of the picture.
double BackgroundLinear(const PrepOptions& options);

// The least size a picture needs to be decoded at for `options`: twice the
// prepared picture's pixels across and down, so that every sample still
// averages several decoded pixels.
DecodeSize LeastDecodeSize(const PrepOptions& options);

PreparedPicture Prepare(const GreyPicture& source, const PrepOptions& options);

}  // namespace miralux::prep
