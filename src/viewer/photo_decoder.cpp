#include "viewer/photo_decoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace miralux::viewer {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// the message is kept and the decoding jumps back.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (data cut short, bytes before a marker) do not stop a terminal.
void OnMessage(j_common_ptr, int) {}

// What the decoding works on, set up before the jump target so that no
// object with a destructor lives across it.
struct DecodeJob {
  jpeg_decompress_struct info;
  ErrorManager errors;
  std::vector<uint8_t>* grey = nullptr;
  std::vector<JSAMPLE> row;
  int max_width = 0;
  int max_height = 0;
  int width = 0;
  int height = 0;
  bool too_large = false;
  bool progressive = false;
};

bool Decode(DecodeJob& job, const unsigned char* data, unsigned long size) {
  if (setjmp(job.errors.jump)) return false;
  jpeg_mem_src(&job.info, data, size);
  jpeg_read_header(&job.info, TRUE);
  // A Minitel's photos are baseline. A progressive picture is refused before
  // its scans are read: a page can repeat a scan without end.
  if (job.info.progressive_mode) {
    job.progressive = true;
    return false;
  }
  const int64_t pixels = int64_t{job.info.image_width} * job.info.image_height;
  if (pixels > kLargestPhotoPixels) {
    job.too_large = true;
    return false;
  }
  job.info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&job.info);
  const int full_width = static_cast<int>(job.info.output_width);
  job.width = std::min(full_width, job.max_width);
  job.row.resize(static_cast<std::size_t>(full_width));
  const int rows = std::min(static_cast<int>(job.info.output_height), job.max_height);
  job.grey->reserve(static_cast<std::size_t>(job.width) * rows);
  while (job.height < rows) {
    JSAMPROW pointer = job.row.data();
    if (jpeg_read_scanlines(&job.info, &pointer, 1) != 1) break;
    job.grey->insert(job.grey->end(), job.row.begin(), job.row.begin() + job.width);
    ++job.height;
  }
  jpeg_abort_decompress(&job.info);
  return true;
}

}  // namespace

bool DecodePhoto(std::string_view data, int max_width, int max_height, DecodedPhoto& photo, std::string& error) {
  photo = DecodedPhoto{};
  DecodeJob job;
  job.info.err = jpeg_std_error(&job.errors.manager);
  job.errors.manager.error_exit = OnError;
  job.errors.manager.emit_message = OnMessage;
  job.errors.message[0] = '\0';
  job.grey = &photo.grey;
  job.max_width = std::max(max_width, 0);
  job.max_height = std::max(max_height, 0);
  jpeg_create_decompress(&job.info);
  const bool done = Decode(job, reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<unsigned long>(data.size()));
  jpeg_destroy_decompress(&job.info);
  if (!done) {
    error = job.too_large     ? "a JPEG picture of more than 2048 x 2048 pixels"
            : job.progressive ? "a progressive JPEG picture; a Minitel's photos are baseline"
                              : job.errors.message;
    photo = DecodedPhoto{};
    return false;
  }
  photo.width = job.width;
  photo.height = job.height;
  return true;
}

}  // namespace miralux::viewer
