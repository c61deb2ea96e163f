#include "picture/picture_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "picture/pcx_format.h"

namespace miralux {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};  // start of image, then a marker
constexpr std::array<uint8_t, 4> kTiffLittleEndian = {'I', 'I', 0x2A, 0x00};
constexpr std::array<uint8_t, 4> kTiffBigEndian = {'M', 'M', 0x00, 0x2A};
constexpr std::size_t kBmpInfoSizeOffset = 14;
constexpr std::array<uint32_t, 8> kBmpInfoSizes = {12, 16, 40, 52, 56, 64, 108, 124};
constexpr uint8_t kPcxLastVersion = 5;

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> signature, std::size_t at = 0) {
  return bytes.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

bool StartsWithText(std::span<const uint8_t> bytes, std::string_view text, std::size_t at = 0) {
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

bool IsBmp(std::span<const uint8_t> bytes) {
  if (!StartsWithText(bytes, "BM") || bytes.size() < kBmpInfoSizeOffset + 4) return false;
  const uint8_t* size = bytes.data() + kBmpInfoSizeOffset;
  const uint32_t info_size = size[0] | size[1] << 8 | size[2] << 16 | uint32_t{size[3]} << 24;
  return std::find(kBmpInfoSizes.begin(), kBmpInfoSizes.end(), info_size) != kBmpInfoSizes.end();
}

bool IsPnm(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
         std::string_view(" \t\r\n#").find(static_cast<char>(bytes[2])) != std::string_view::npos;
}

bool IsPcx(std::span<const uint8_t> bytes) {
  return bytes.size() > kPcxOffsetEncoding && bytes[kPcxOffsetManufacturer] == kPcxManufacturer &&
         bytes[kPcxOffsetVersion] <= kPcxLastVersion && bytes[kPcxOffsetEncoding] == kPcxRunLengthEncoding;
}

}  // namespace

PictureFormat SniffPictureFormat(std::span<const uint8_t> first_bytes) {
  if (StartsWith(first_bytes, kPngSignature)) return PictureFormat::Png;
  if (StartsWith(first_bytes, kJpegSignature)) return PictureFormat::Jpeg;
  if (StartsWithText(first_bytes, "GIF87a") || StartsWithText(first_bytes, "GIF89a")) return PictureFormat::Gif;
  if (IsBmp(first_bytes)) return PictureFormat::Bmp;
  if (StartsWith(first_bytes, kTiffLittleEndian) || StartsWith(first_bytes, kTiffBigEndian)) {
    return PictureFormat::Tiff;
  }
  if (StartsWithText(first_bytes, "RIFF") && StartsWithText(first_bytes, "WEBP", 8)) return PictureFormat::WebP;
  if (IsPnm(first_bytes)) return PictureFormat::Pnm;
  if (IsPcx(first_bytes)) return PictureFormat::Pcx;
  return PictureFormat::Unknown;
}

bool IsCompanionFormat(PictureFormat format) {
  return format != PictureFormat::Pcx && format != PictureFormat::Unknown;
}

unsigned PcxPixelDepth(std::span<const uint8_t> first_bytes) {
  if (first_bytes.size() <= kPcxOffsetPlanes) return 0;
  return unsigned{first_bytes[kPcxOffsetBitsPerPixel]} * first_bytes[kPcxOffsetPlanes];
}

}  // namespace miralux
