#include "viewer/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/replacing_file.h"

namespace miralux::viewer {

namespace {

// The rows of the enlarged picture, as libpng takes them.
std::vector<std::vector<png_byte>> PictureRows(const ScreenImage& image, const PngRequest& request) {
  const int channels = request.in_colour ? 3 : 1;
  const int width = kScreenWidth * request.scale;
  std::vector<std::vector<png_byte>> rows;
  rows.reserve(static_cast<std::size_t>(kScreenHeight) * request.scale);
  for (int y = 0; y < kScreenHeight; ++y) {
    std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
    for (int x = 0; x < width; ++x) {
      const Rgb rgb = PixelRgb(image, x / request.scale, y, request.in_colour);
      png_byte* p = &row[static_cast<std::size_t>(x) * channels];
      if (request.in_colour) {
        p[0] = rgb.r;
        p[1] = rgb.g;
        p[2] = rgb.b;
      } else {
        p[0] = rgb.r;
      }
    }
    for (int i = 0; i < request.scale; ++i) rows.push_back(row);
  }
  return rows;
}

// libpng reports its errors through a long jump; the message is kept here.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendToMemory(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Everything libpng needs, set up before the long jump target so that no
// object with a destructor lives across it.
struct PngJob {
  std::string* memory = nullptr;  // the file's bytes
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> row_pointers;
};

bool Encode(PngJob& job, int width, int height, int colour_type) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_write_fn(job.png, job.memory, AppendToMemory, nullptr);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job.png, job.info);
  png_write_image(job.png, job.row_pointers.data());
  png_write_end(job.png, nullptr);
  return true;
}

// Encodes the picture into the job's memory; false with libpng's
// reason in `png_error`.
bool RunJob(PngJob& job, const ScreenImage& image, const PngRequest& request, std::string& png_error) {
  std::vector<std::vector<png_byte>> rows = PictureRows(image, request);
  for (auto& row : rows) job.row_pointers.push_back(row.data());
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  bool done = false;
  if (job.info != nullptr) {
    done = Encode(job, kScreenWidth * request.scale, kScreenHeight * request.scale,
                  request.in_colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY);
  } else {
    png_error = "out of memory";
  }
  png_destroy_write_struct(&job.png, &job.info);
  return done;
}

bool ScaleAllowed(const PngRequest& request, std::string& error) {
  if (request.scale >= 1 && request.scale <= kLargestScale) return true;
  error = "the scale must be 1 to " + std::to_string(kLargestScale);
  return false;
}

}  // namespace

bool EncodePng(const ScreenImage& image, const PngRequest& request, std::string& bytes, std::string& error) {
  if (!ScaleAllowed(request, error)) return false;
  PngJob job;
  bytes.clear();
  job.memory = &bytes;
  std::string png_error;
  if (RunJob(job, image, request, png_error)) return true;
  error = png_error.empty() ? "cannot make the picture" : png_error;
  return false;
}

bool WritePng(const std::string& path, const ScreenImage& image, const PngRequest& request,
              std::string& error) {
  std::string bytes;
  if (!EncodePng(image, request, bytes, error)) return false;
  int error_number = 0;
  if (platform::ReplacePathWith(path, bytes, error_number)) return true;
  error = platform::ReplacementFailure(error_number);
  return false;
}

}  // namespace miralux::viewer
