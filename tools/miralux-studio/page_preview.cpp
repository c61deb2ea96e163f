#include "miralux-studio/page_preview.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "miralux-studio/line_time.h"
#include "viewer/png_writer.h"
#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

namespace miralux::studio {

bool PreviewPng(const std::string& page, const PreviewRequest& request, const std::string& path,
                std::string& png, std::string& error) {
  constexpr int32_t kPreviewSpeed = 1200;
  std::string_view shown = page;
  if (request.timed) {
    const uint64_t bytes = BytesShownAfter(request.time_ms, kPreviewSpeed);
    if (bytes < shown.size()) shown = shown.substr(0, bytes);
  }
  auto terminal = std::make_unique<viewer::MinitelTerminal>();
  viewer::Feed(*terminal, shown);
  viewer::PngRequest png_request;
  png_request.in_colour = request.in_colour;
  if (!viewer::WritePng(path, viewer::DrawScreen(terminal->screen), png_request, error)) return false;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  unlink(path.c_str());
  if (bytes.str().empty()) {
    error = "cannot read the picture back";
    return false;
  }
  png = bytes.str();
  return true;
}

}  // namespace miralux::studio
