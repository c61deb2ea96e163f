// The JPEG data of a photo page turned into grey pixels (libjpeg-turbo).
// Like a photo terminal, it takes data without Huffman tables (the standard
// ones are used) and data cut short (the rest of the picture shows grey).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace miralux::viewer {

struct DecodedPhoto {
  int width = 0;   // pixels kept, at most the width asked for
  int height = 0;  // rows kept, at most the height asked for
  std::vector<uint8_t> grey;  // width x height, row by row, 0 black .. 255 white
};

// The largest picture decoded, in pixels: beyond it the data is refused
// before anything is allocated for it.
inline constexpr int64_t kLargestPhotoPixels = int64_t{2048} * 2048;

// Decodes `data` in greys, keeping its top left `max_width` x `max_height`
// pixels. False with the decoder's reason in `error` when the data is no
// JPEG picture it can decode.
bool DecodePhoto(std::string_view data, int max_width, int max_height, DecodedPhoto& photo, std::string& error);

}  // namespace miralux::viewer
