// One conversion: the uploaded picture written into a directory of its own,
// the converter run there on it with the mode and the options asked, and
// the page it wrote kept with its console lines and the command that made it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "miralux-studio/studio.h"

namespace miralux::studio {

struct ConversionRequest {
  std::string_view picture;  // the file's bytes (held by the HTTP request)
  std::string file_name;  // as the browser named it
  std::string mode;       // "semigraphic" (also empty), "drcs" or "photo"
  std::string options;    // extra options in the program's syntax
  // The companion's preparation, when either is given (any picture then goes
  // through miralux-prep first, with the mode and the /M window of the options).
  std::string fit;        // "fit", "fit=LEVEL" (0..7), "fill" or "stretch"; empty: the companion's default
  std::string tones;      // "minitel" or "linear"; empty: the companion's default
};

struct ConversionOutcome {
  int http_status = 200;  // 200, or the 4xx/5xx status of the failure
  std::string error;      // on a failure: why, the program's own line when it gave one
  std::vector<std::string> lines;  // the program's lines, when it ran
  std::shared_ptr<Conversion> conversion;  // on success, kept in the store
};

inline constexpr std::size_t kLargestPicture = 50u << 20;  // bytes of an upload
inline constexpr std::size_t kLongestOptions = 4096;       // characters of the extra options

ConversionOutcome Convert(const ConversionRequest& request, Studio& studio);

// The name the picture gets in its directory: the browser's name reduced to
// letters, digits, "_", "-" and "." (never first), its extension the one
// its first bytes show (kept as the browser wrote it when it is that one).
std::string PictureFileName(const std::string& browser_name, std::string_view bytes);

}  // namespace miralux::studio
