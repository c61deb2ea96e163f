// Reading a JPEG photograph straight with libjpeg-turbo, without starting
// ImageMagick: the decoder scales by 1/2, 1/4 or 1/8 while it decodes, and
// the picture is turned upright by its EXIF orientation, with the settings
// and the arithmetic ImageMagick's JPEG coder uses, so that the greys are
// those it gives. Whatever this reading does not take as it is (a colour
// space other than YCbCr, RGB or grey, a warning or an error of the
// decoder, an EXIF orientation it cannot read, a picture too large) is left
// to ImageMagick, which reads it or tells why not as it does any picture.
#pragma once

#include <string>

#include "miralux-prep/grey_picture.h"

namespace miralux::prep {

// True when the picture was read into `picture`; false when it is left to
// ImageMagick (nothing said). The least size is that of DecodeSize: both
// sides at least twice it let the decoder scale; 0 x 0 reads the whole.
bool ReadJpegDirectly(const std::string& bytes, int least_width, int least_height, GreyPicture& picture);

// The EXIF orientation (1 to 8) of an APP1 segment's data (from "Exif\0\0"
// on); 0 when the segment is not EXIF, has no orientation or is not read
// whole.
int ExifOrientation(const unsigned char* data, std::size_t size);

}  // namespace miralux::prep
