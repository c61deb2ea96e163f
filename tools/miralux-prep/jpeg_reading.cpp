#include "miralux-prep/jpeg_reading.h"

#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "miralux-prep/grey_light.h"

namespace miralux::prep {
namespace {

constexpr int kLargestSide = 16384;                       // kMaxPictureSide
constexpr unsigned long long kMostPixels = 64ULL << 20;   // kMaxPicturePixels
constexpr int kExifMarker = JPEG_APP0 + 1;
// The decoder's memory, at most (the memory ImageMagick is given), and the
// scans of a progressive file (a dozen or so in a camera's): a file beyond
// either is left to ImageMagick, which refuses it or reads it as before.
constexpr long kMostDecoderMemory = 1024L << 20;
constexpr int kMostScans = 1000;

// The decoder's errors leave the decoding by a jump; its warnings (damaged
// data it goes past) are only counted, and say nothing.
struct QuietErrors {
  jpeg_error_mgr manager;
  std::jmp_buf leave;
};

[[noreturn]] void LeaveOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<QuietErrors*>(info->err)->leave, 1);
}

void CountWarnings(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

void BoundScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMostScans) LeaveOnError(info);
}

uint32_t Read16(const unsigned char* p, bool big_endian) {
  return big_endian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

uint32_t Read32(const unsigned char* p, bool big_endian) {
  return big_endian ? Read16(p, true) << 16 | Read16(p + 2, true) : Read16(p + 2, false) << 16 | Read16(p, false);
}

// The source pixel of the upright picture's (x, y), for a stored picture of
// `width` x `height` and an EXIF orientation.
inline std::size_t SourceIndex(int orientation, int x, int y, int width, int height) {
  int sx = x;
  int sy = y;
  switch (orientation) {
    case 2: sx = width - 1 - x; break;                          // mirrored left to right
    case 3: sx = width - 1 - x; sy = height - 1 - y; break;     // turned half round
    case 4: sy = height - 1 - y; break;                         // mirrored top to bottom
    case 5: sx = y; sy = x; break;                              // transposed
    case 6: sx = y; sy = height - 1 - x; break;                 // turned a quarter clockwise
    case 7: sx = width - 1 - y; sy = height - 1 - x; break;     // transversed
    case 8: sx = width - 1 - y; sy = x; break;                  // turned a quarter anticlockwise
    default: break;
  }
  return static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx);
}

// Decodes into `stored` the linear luminance of every pixel as stored; false
// when the decoding is left to ImageMagick.
bool Decode(jpeg_decompress_struct& info, QuietErrors& errors, const std::string& bytes, int least_width,
            int least_height, std::vector<float>& stored, int& orientation, int& own_width, int& own_height,
            int& width, int& height) {
  std::vector<JSAMPLE> row;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = BoundScans;
  if (setjmp(errors.leave) != 0) return false;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMostDecoderMemory;
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, kExifMarker, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  own_width = static_cast<int>(info.image_width);
  own_height = static_cast<int>(info.image_height);
  if (own_width > kLargestSide || own_height > kLargestSide ||
      static_cast<unsigned long long>(own_width) * static_cast<unsigned long long>(own_height) > kMostPixels) {
    return false;
  }
  if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB &&
      info.jpeg_color_space != JCS_GRAYSCALE) {
    return false;
  }
  orientation = 1;
  int exif_segments = 0;
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker != kExifMarker || marker->data_length < 6 || std::memcmp(marker->data, "Exif\0\0", 6) != 0) {
      continue;
    }
    orientation = ExifOrientation(marker->data, marker->data_length);
    ++exif_segments;
  }
  if (orientation == 0 || exif_segments > 1) return false;

  // ImageMagick's coder: the decoder's default (integer) DCT, and the scale
  // given by the least size (1 / the whole quotient of the sides, which the
  // decoder takes as the nearest power of two it can do at least that large).
  if (least_width > 0 && least_height > 0 && own_width >= 2 * least_width && own_height >= 2 * least_height) {
    jpeg_calc_output_dimensions(&info);
    double factor = info.output_width / static_cast<double>(least_width);
    if (factor > info.output_height / static_cast<double>(least_height)) {
      factor = info.output_height / static_cast<double>(least_height);
    }
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(factor);
  }
  if (!jpeg_start_decompress(&info)) return false;
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  const int components = info.output_components;
  if (components != 1 && components != 3) return false;
  const std::array<float, 256>& linear = LinearOf8BitSamples();
  row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
  stored.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  float* out = stored.data();
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    const JSAMPLE* p = row.data();
    if (components == 1) {
      for (int x = 0; x < width; ++x, ++p) {
        *out++ = static_cast<float>(LinearLuminance(linear[p[0]], linear[p[0]], linear[p[0]]));
      }
    } else {
      for (int x = 0; x < width; ++x, p += 3) {
        *out++ = static_cast<float>(LinearLuminance(linear[p[0]], linear[p[1]], linear[p[2]]));
      }
    }
  }
  jpeg_finish_decompress(&info);
  return info.err->num_warnings == 0;
}

}  // namespace

int ExifOrientation(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kTiff = 6;  // after "Exif\0\0"
  constexpr uint32_t kOrientationTag = 0x0112;
  constexpr uint32_t kShortType = 3;
  if (size < kTiff + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
  const unsigned char* tiff = data + kTiff;
  const std::size_t tiff_size = size - kTiff;
  bool big_endian = false;
  if (std::memcmp(tiff, "MM", 2) == 0) {
    big_endian = true;
  } else if (std::memcmp(tiff, "II", 2) != 0) {
    return 0;
  }
  if (Read16(tiff + 2, big_endian) != 42) return 0;
  const uint32_t ifd = Read32(tiff + 4, big_endian);
  if (ifd > tiff_size - 2 || ifd < 8) return 0;
  const uint32_t entries = Read16(tiff + ifd, big_endian);
  if (entries * uint64_t{12} > tiff_size - ifd - 2) return 0;
  int orientation = 1;
  for (uint32_t i = 0; i < entries; ++i) {
    const unsigned char* entry = tiff + ifd + 2 + 12 * i;
    if (Read16(entry, big_endian) != kOrientationTag) continue;
    if (Read16(entry + 2, big_endian) != kShortType || Read32(entry + 4, big_endian) != 1) return 0;
    const uint32_t value = Read16(entry + 8, big_endian);
    if (value < 1 || value > 8) return 0;
    orientation = static_cast<int>(value);
  }
  return orientation;
}

bool ReadJpegDirectly(const std::string& bytes, int least_width, int least_height, GreyPicture& picture) {
  jpeg_decompress_struct info{};
  QuietErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveOnError;
  errors.manager.emit_message = CountWarnings;
  std::vector<float> stored;
  int orientation = 1, own_width = 0, own_height = 0, width = 0, height = 0;
  const bool read = Decode(info, errors, bytes, least_width, least_height, stored, orientation, own_width,
                           own_height, width, height);
  jpeg_destroy_decompress(&info);
  if (!read) return false;

  // Upright as the camera saw it; orientations 5 to 8 turn it a quarter round.
  const bool quarter = orientation >= 5;
  picture.width = quarter ? height : width;
  picture.height = quarter ? width : height;
  picture.own_width = quarter ? own_height : own_width;
  picture.own_height = quarter ? own_width : own_height;
  if (orientation == 1) {
    picture.linear = std::move(stored);
    return true;
  }
  picture.linear.resize(stored.size());
  float* out = picture.linear.data();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) *out++ = stored[SourceIndex(orientation, x, y, width, height)];
  }
  return true;
}

}  // namespace miralux::prep
