// The picture of a page as a Minitel shows it, drawn by the viewer's decoder
// and encoded by its PNG writer, the same picture as miralux-view's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace miralux::studio {

struct PreviewRequest {
  bool in_colour = false;
  bool timed = false;    // only the bytes shown after time_ms at 1200 baud
  int64_t time_ms = 0;
};

// The PNG file's bytes for `bytes` (the page, after its .DRC file when it
// has one). False with the reason in `error` when it cannot be made.
bool PreviewPng(std::string_view bytes, const PreviewRequest& request, std::string& png, std::string& error);

}  // namespace miralux::studio
