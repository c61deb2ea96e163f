// miralux-view: shows a videotex page as a Minitel draws it, as a picture
// (PNG, PGM or PPM, told by its name) or in a UTF-8 terminal with 24-bit
// colour, whole or as it stands a number of seconds into the page at a line
// speed.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "miralux-view/view_options.h"
#include "platform/exit_chain.h"
#include "platform/output_file.h"
#include "platform/program_info.h"
#include "platform/replacing_file.h"
#include "viewer/netpbm_writer.h"
#include "viewer/page_playing.h"
#include "viewer/png_writer.h"
#include "viewer/screen_image.h"
#include "viewer/terminal_preview.h"
#include "viewer/videotex_decoder.h"

namespace {

using namespace miralux;

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;     // the page cannot be read or the picture written
constexpr int kStatusBadUsage = 2;

// A page is a screenful of codes: far less than this. Anything longer is
// refused before it fills the memory.
constexpr std::size_t kLongestPage = 16 << 20;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "miralux-view: %s\n", message.c_str());
  return status;
}

// Reads the whole page, at most kLongestPage bytes.
bool ReadPage(const std::string& path, std::string& bytes, std::string& error) {
  platform::InputFailure failure = platform::InputFailure::kNone;
  int error_number = 0;
  if (platform::ReadInputFile(path, kLongestPage, bytes, failure, error_number)) return true;
  error = failure == platform::InputFailure::kTooLarge ? "longer than 16 MiB, which no videotex page is"
                                                       : std::strerror(error_number);
  return false;
}

// Puts the picture in place of `path` only once it is complete (a failed
// write leaves an older file as it was), or on the standard output.
bool WritePicture(const std::string& path, const std::string& bytes, std::string& error) {
  int error_number = 0;
  if (platform::WriteOutputFile(path, bytes, error_number)) return true;
  error = platform::ReplacementFailure(error_number);
  return false;
}

bool EncodePicture(const view::ViewOptions& options, const viewer::ScreenImage& image, std::string& bytes,
                   std::string& error) {
  switch (options.format) {
    case view::PictureFormat::kPgm:
    case view::PictureFormat::kPpm: {
      const auto kind = options.format == view::PictureFormat::kPgm ? viewer::NetpbmKind::kGrey
                                                                     : viewer::NetpbmKind::kRgb;
      bytes = viewer::EncodeNetpbm(image, kind, options.in_colour, options.scale);
      return true;
    }
    case view::PictureFormat::kPng: break;
  }
  viewer::PngRequest request;
  request.in_colour = options.in_colour;
  request.scale = options.scale;
  return viewer::EncodePng(image, request, bytes, error);
}

std::string NameOf(const std::string& path, const char* standard) {
  return path == platform::kStandardStreamName ? standard : "'" + path + "'";
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit, or to a closed pipe, fails and is
  // reported, rather than killing the program with a temporary left behind.
  platform::IgnoreWriteSignals();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  view::ViewOptions options;
  std::string error;
  if (!view::ParseViewOptions(arguments, options, error)) {
    Fail(kStatusBadUsage, error);
    std::fputs(view::kViewUsage, stderr);
    return kStatusBadUsage;
  }
  if (options.help || options.version) {
    if (options.help) {
      std::fputs(view::kViewUsage, stdout);
    } else {
      std::printf("miralux-view %s\n", platform::kProgramVersion);
    }
    return std::fflush(stdout) == 0 ? kStatusDone : kStatusFailed;
  }
  std::string page;
  if (!ReadPage(options.page, page, error)) {
    return Fail(kStatusFailed, "cannot read " + NameOf(options.page, "the standard input") + ": " + error);
  }
  if (options.timed) {
    const uint64_t shown = viewer::BytesShownAfter(options.time_ms, options.speed);
    if (shown < page.size()) page.resize(shown);
  }
  const auto terminal = viewer::PlayPage(page);
  for (const std::string& line : viewer::UndrawnCodes(*terminal)) Fail(kStatusDone, "not drawn: " + line);
  if (options.picture.empty()) {
    if (!options.blocks && !terminal->screen.photos.empty()) {
      Fail(kStatusDone, "this view leaves the photo out: --blocks shows it");
    }
    const std::string text = options.blocks
                                 ? viewer::PreviewHalfBlocks(viewer::DrawScreen(terminal->screen), options.in_colour)
                                 : viewer::PreviewScreen(terminal->screen, options.in_colour);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kStatusDone : kStatusFailed;
  }
  std::string bytes;
  if (!EncodePicture(options, viewer::DrawScreen(terminal->screen), bytes, error) ||
      !WritePicture(options.picture, bytes, error)) {
    return Fail(kStatusFailed, "cannot write " + NameOf(options.picture, "the standard output") + ": " + error);
  }
  return kStatusDone;
}
