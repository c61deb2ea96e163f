// The line that follows the refusal of a picture this program cannot read
// but its companion miralux-prep can: a PNG, JPEG, GIF, BMP, TIFF, WebP or
// PNM file, told by its first bytes, or a PCX picture in true colours (24 or
// 32 bits a pixel, as common tools write photographs). It goes to standard error and gives the command that makes a PCX
// file of the picture.
#pragma once

#include <string>
#include <string_view>

namespace miralux {

// The hint for the picture file that DOS name `pcx_name` stands for; empty
// when the file cannot be read or is none of those pictures.
std::string PictureConversionHint(std::string_view pcx_name);

// Writes that hint, when there is one, on standard error.
void HintPictureConversion(std::string_view pcx_name);

}  // namespace miralux
