// The page's files (HTML, CSS, JavaScript), built into the program from
// tools/miralux-studio/web/ so that the studio serves them from itself.
#pragma once

#include <string_view>

namespace miralux::studio {

struct WebAsset {
  std::string_view path;          // "/index.html"
  std::string_view content_type;
  std::string_view bytes;
};

// The asset served at `path`, nullptr when there is none.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace miralux::studio
