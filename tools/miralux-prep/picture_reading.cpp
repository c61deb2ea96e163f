#include "miralux-prep/picture_reading.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "miralux-prep/grey_light.h"

// ImageMagick keeps a few strings of its coders (a PNM comment, for one) to
// the end of the program; the leak checker of a sanitized build is told so.
// Without the sanitizers nothing calls this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libMagickCore\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace miralux::prep {
namespace {

// A format this program accepts, known by the first bytes of its file.
struct Signature {
  std::string_view bytes;  // at the start of the file
  const char* coder;       // ImageMagick's name for it
};

constexpr std::array<Signature, 14> kSignatures = {{
    {"\x89PNG\r\n\x1A\n", "PNG"},
    {"\xFF\xD8\xFF", "JPEG"},
    {"GIF87a", "GIF"},
    {"GIF89a", "GIF"},
    {"BM", "BMP"},
    {std::string_view("II*\0", 4), "TIFF"},
    {std::string_view("MM\0*", 4), "TIFF"},
    {"P1", "PNM"}, {"P2", "PNM"}, {"P3", "PNM"}, {"P4", "PNM"}, {"P5", "PNM"}, {"P6", "PNM"},
    {"P7", "PAM"},
}};

constexpr uint8_t kPcxManufacturerByte = 10;

const char* CoderOf(const std::string& bytes) {
  for (const Signature& s : kSignatures) {
    if (bytes.compare(0, s.bytes.size(), s.bytes) == 0) return s.coder;
  }
  // PCX: manufacturer 10, a version of 0 to 5, run-length encoding 1.
  if (bytes.size() >= 128 && static_cast<uint8_t>(bytes[0]) == kPcxManufacturerByte &&
      static_cast<uint8_t>(bytes[1]) <= 5 && bytes[2] == 1) {
    return "PCX";
  }
  return nullptr;
}

// ImageMagick's reason without its source location.
std::string Reason(const std::exception& e) {
  std::string text = e.what();
  if (text.find("No image was loaded") != std::string::npos) return "no picture data could be decoded";
  const std::size_t at = text.find(" @ ");
  if (at != std::string::npos) text.erase(at);
  const std::size_t quote = text.rfind(" `");  // the coder or file it names
  if (quote != std::string::npos && text.back() == '\'') text.erase(quote);
  const std::size_t colon = text.find(": ");  // "miralux-prep: " and the like
  if (colon != std::string::npos && colon < 40) text.erase(0, colon + 2);
  return text;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    error = path + ": cannot open the file: it is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file: " + std::strerror(errno);
    return false;
  }
  // Read in pieces, so that a pipe or a device reads as well as a file.
  constexpr std::size_t kPiece = 1 << 16;
  while (in) {
    const std::size_t had = bytes.size();
    if (had > static_cast<std::size_t>(kMaxFileBytes)) {
      error = path + ": file too large (more than 256 MiB)";
      return false;
    }
    bytes.resize(had + kPiece);
    in.read(bytes.data() + had, kPiece);
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

uint32_t BigEndian32(const std::string& b, std::size_t at) {
  return uint32_t{static_cast<uint8_t>(b[at])} << 24 | uint32_t{static_cast<uint8_t>(b[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(b[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(b[at + 3])};
}

uint32_t LittleEndian(const std::string& b, std::size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return value;
}

// The size a file's header declares, for the formats whose coders refuse an
// oversized picture without saying so; 0 x 0 when unknown.
std::pair<uint64_t, uint64_t> DeclaredSize(const std::string& b, std::string_view coder) {
  if (coder == "PNG" && b.size() >= 24) return {BigEndian32(b, 16), BigEndian32(b, 20)};
  if (coder == "GIF" && b.size() >= 10) return {LittleEndian(b, 6, 2), LittleEndian(b, 8, 2)};
  if (coder == "BMP" && b.size() >= 26) {
    const auto height = static_cast<int32_t>(LittleEndian(b, 22, 4));  // negative: top down
    return {LittleEndian(b, 18, 4), static_cast<uint64_t>(height < 0 ? -int64_t{height} : height)};
  }
  if (coder == "PCX" && b.size() >= 12) {
    return {uint64_t{uint16_t(LittleEndian(b, 8, 2) - LittleEndian(b, 4, 2) + 1)},
            uint64_t{uint16_t(LittleEndian(b, 10, 2) - LittleEndian(b, 6, 2) + 1)}};
  }
  return {0, 0};
}

// True when every chunk of a PNG file, up to IEND or the end of the file,
// fits in what is left of the file. The PNG library allocates a chunk's
// declared length before it reads it: a short file declaring a 2 GB text
// chunk would take 2 GB of memory only to be refused.
bool PngChunksFit(const std::string& b) {
  constexpr std::size_t kSignatureBytes = 8;
  constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
  std::size_t at = kSignatureBytes;
  while (at + kChunkOverhead <= b.size()) {
    const uint64_t length = BigEndian32(b, at);
    if (length > b.size() - at - kChunkOverhead) return false;
    if (b.compare(at + 4, 4, "IEND") == 0) return true;
    at += kChunkOverhead + static_cast<std::size_t>(length);
  }
  return true;  // a file cut between chunks is the PNG library's to refuse
}

bool TooLarge(uint64_t width, uint64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         width * height > static_cast<uint64_t>(kMaxPicturePixels);
}

std::string Dimensions(uint64_t width, uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

void InitPictureReading(const char* program_path) {
  Magick::InitializeMagick(program_path);
  Magick::ResourceLimits::width(kMaxPictureSide);
  Magick::ResourceLimits::height(kMaxPictureSide);
  Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPicturePixels));
  Magick::ResourceLimits::memory(1024ULL << 20);
  Magick::ResourceLimits::map(1024ULL << 20);
  Magick::ResourceLimits::disk(0);  // never a pixel cache on disk
  Magick::ResourceLimits::thread(1);
}

bool ReadPicture(const std::string& path, double background, GreyPicture& picture,
                 std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  if (bytes.empty()) {
    error = path + ": empty file";
    return false;
  }
  const char* coder = CoderOf(bytes);
  if (coder == nullptr) {
    error = path + ": not a picture in a known format (PNG, JPEG, GIF, BMP, TIFF, PNM, PCX)";
    return false;
  }

  const auto [declared_width, declared_height] = DeclaredSize(bytes, coder);
  if (TooLarge(declared_width, declared_height)) {
    error = path + ": picture too large (" + Dimensions(declared_width, declared_height) +
            " pixels; at most " + std::to_string(kMaxPictureSide) + " a side and 64 megapixels)";
    return false;
  }

  if (std::string_view(coder) == "PNG" && !PngChunksFit(bytes)) {
    error = path + ": damaged or truncated picture (a PNG chunk runs past the end of the file)";
    return false;
  }

  const Magick::Blob blob(bytes.data(), bytes.size());
  Magick::Image image;
  try {
    image.quiet(false);
    image.subImage(0);
    image.subRange(1);
    image.magick(coder);
    image.ping(blob);
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    if (width == 0 || height == 0) {
      error = path + ": the picture has no pixels";
      return false;
    }
    if (TooLarge(width, height)) {
      error = path + ": picture too large (" + Dimensions(width, height) + " pixels; at most " +
              std::to_string(kMaxPictureSide) + " a side and 64 megapixels)";
      return false;
    }
    image = Magick::Image();
    image.quiet(false);
    image.subImage(0);
    image.subRange(1);
    image.read(blob, Magick::Geometry(), coder);
  } catch (const Magick::Error& e) {
    const std::string reason = Reason(e);
    if (reason.find("exceeds limit") != std::string::npos ||
        reason.find("resource") != std::string::npos) {
      error = path + ": picture too large (" + reason + ")";
    } else {
      error = path + ": damaged or truncated picture (" + reason + ")";
    }
    return false;
  } catch (const Magick::Warning& e) {
    // Damaged data is only a warning for some coders (a JPEG that ends early
    // reads as grey to its end): a picture is taken whole or not at all.
    // Other warnings (an unknown tag, a dubious colour profile) leave the
    // picture whole.
    if (dynamic_cast<const Magick::WarningCorruptImage*>(&e) != nullptr || !image.isValid()) {
      error = path + ": damaged or truncated picture (" + Reason(e) + ")";
      return false;
    }
  } catch (const std::exception& e) {
    error = path + ": cannot read the picture (" + std::string(e.what()) + ")";
    return false;
  }

  try {
    if (image.colorSpace() != Magick::sRGBColorspace && image.colorSpace() != Magick::GRAYColorspace) {
      image.colorSpace(Magick::sRGBColorspace);
    }
    const int width = static_cast<int>(image.columns());
    const int height = static_cast<int>(image.rows());
    // A picture without an alpha channel may hold anything in it: it is
    // taken opaque, and only then is the channel read.
    const bool has_alpha = image.matte();
    const std::size_t channels = has_alpha ? 4 : 3;
    std::vector<uint16_t> pixels(static_cast<std::size_t>(width) * height * channels);
    image.write(0, 0, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                has_alpha ? "RGBA" : "RGB", Magick::ShortPixel, pixels.data());

    // The sRGB curve for every 16-bit sample value, computed once.
    static const std::vector<float> linear_of = [] {
      std::vector<float> table(65536);
      for (std::size_t v = 0; v < table.size(); ++v) table[v] = static_cast<float>(LinearFromEncoded(v / 65535.0));
      return table;
    }();
    picture.width = width;
    picture.height = height;
    picture.linear.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.linear.size(); ++i) {
      const uint16_t* p = &pixels[channels * i];
      const double y = LinearLuminance(linear_of[p[0]], linear_of[p[1]], linear_of[p[2]]);
      const double alpha = has_alpha ? p[3] / 65535.0 : 1.0;  // coverage, a mix in linear light
      picture.linear[i] = static_cast<float>(alpha * y + (1 - alpha) * background);
    }
  } catch (const std::exception& e) {
    error = path + ": cannot read the picture (" + Reason(e) + ")";
    return false;
  }
  return true;
}

}  // namespace miralux::prep
