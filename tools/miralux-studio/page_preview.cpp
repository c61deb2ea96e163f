#include "miralux-studio/page_preview.h"

#include <string_view>

#include "miralux-studio/line_time.h"
#include "viewer/page_playing.h"
#include "viewer/png_writer.h"
#include "viewer/screen_image.h"

namespace miralux::studio {

bool PreviewPng(std::string_view bytes, const PreviewRequest& request, std::string& png, std::string& error) {
  constexpr int32_t kPreviewSpeed = 1200;
  std::string_view shown = bytes;
  if (request.timed) {
    const uint64_t bytes = viewer::BytesShownAfter(request.time_ms, kPreviewSpeed);
    if (bytes < shown.size()) shown = shown.substr(0, bytes);
  }
  viewer::PngRequest png_request;
  png_request.in_colour = request.in_colour;
  return viewer::EncodePng(viewer::DrawScreen(viewer::PlayPage(shown)->screen), png_request, png, error);
}

}  // namespace miralux::studio
