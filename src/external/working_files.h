// The working files of the re-save and the photo mode, named after the
// program: the re-saved picture, read by the converter, and the JPEG file it
// writes, read by the wrapping. The PCX action leaves its picture in the
// current directory; the photo mode keeps the files it makes in the run's
// private directory, and reads the user's own files of the current directory
// only for the steps it does not make itself (JJ: the picture, JV: the JPEG).
#pragma once

#include <string>
#include <string_view>

namespace miralux {

inline std::string PhotoPictureName(std::string_view base_name) { return std::string(base_name) + ".PCX"; }
inline std::string PhotoJpegName(std::string_view base_name) { return std::string(base_name) + ".JPG"; }

// Where one photo run's working files are, as Linux paths. The console names
// them by their names above.
struct PhotoFiles {
  std::string picture;  // the re-saved picture
  std::string jpeg;     // the JPEG file
};

}  // namespace miralux
