#include "miralux-prep/picture_reading.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <span>
#include <string_view>
#include <vector>

#include "miralux-prep/colour_picture.h"
#include "miralux-prep/grey_light.h"
#include "miralux-prep/jpeg_reading.h"
#include "picture/picture_format.h"
#include "platform/output_file.h"

// ImageMagick keeps a few strings of its coders (a PNM comment, for one) to
// the end of the program; the leak checker of a sanitized build is told so.
// Its coders are modules it loads as it needs them, and the leak checker of
// this compiler misreads the thread-local storage of such modules under
// this C library (its tracer dies on a stale entry, depending only on where
// things lie in memory): it does not scan thread-local storage, and the
// blocks the OpenMP and GLib runtimes keep only there are not counted. This
// program keeps nothing of its own there. Without the sanitizers nothing
// calls these.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libMagickCore\nleak:libgomp.so\nleak:libglib-2.0.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:use_tls=0"; }

namespace miralux::prep {
namespace {

constexpr std::size_t kPcxHeaderBytes = 128;

// ImageMagick's coder for a file's first bytes, or null for a format this
// program does not take.
const char* CoderOf(const std::string& bytes) {
  const auto first = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              std::min(bytes.size(), kPictureSniffBytes));
  switch (SniffPictureFormat(first)) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Tiff: return "TIFF";
    case PictureFormat::WebP: return "WEBP";
    case PictureFormat::Pnm: return bytes[1] == '7' ? "PAM" : "PNM";
    case PictureFormat::Pcx:
      // A whole header (the version and the encoding are checked above).
      return bytes.size() >= kPcxHeaderBytes ? "PCX" : nullptr;
    case PictureFormat::Unknown: return nullptr;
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

// How messages name a file: "-" is the standard input.
std::string NameInMessages(const std::string& path) {
  return path == platform::kStandardStreamName ? std::string("standard input") : path;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const bool standard_input = path == platform::kStandardStreamName;
  const std::string name = NameInMessages(path);
  std::error_code code;
  if (!standard_input && std::filesystem::is_directory(path, code)) {
    error = name + ": cannot open the file: it is a directory";
    return false;
  }
  platform::InputFailure failure = platform::InputFailure::kNone;
  int error_number = 0;
  if (platform::ReadInputFile(path, static_cast<std::size_t>(kMaxFileBytes), bytes, failure, error_number)) {
    return true;
  }
  switch (failure) {
    case platform::InputFailure::kOpen: error = name + ": cannot open the file: " + std::strerror(error_number); break;
    case platform::InputFailure::kTooLarge: error = name + ": file too large (more than 256 MiB)"; break;
    default: error = name + ": cannot read the file: " + std::strerror(error_number); break;
  }
  return false;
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

// The limits ImageMagick works within after InitPictureReading: this
// program's, or the system policy's where they are lower.
std::string PolicyLimits() {
  const auto mib = [](MagickCore::MagickSizeType bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  return "width " + std::to_string(Magick::ResourceLimits::width()) + ", height " +
         std::to_string(Magick::ResourceLimits::height()) + ", area " +
         std::to_string(Magick::ResourceLimits::area()) + " pixels, memory " + mib(Magick::ResourceLimits::memory()) +
         ", map " + mib(Magick::ResourceLimits::map()) + ", disk " + mib(Magick::ResourceLimits::disk());
}

// True, with the reason in `error`, when the size a header declares is
// within this program's limits but beyond those of the system's policy.
bool PolicyRefuses(uint64_t width, uint64_t height, std::string& error) {
  const uint64_t most_width = Magick::ResourceLimits::width();
  const uint64_t most_height = Magick::ResourceLimits::height();
  const uint64_t most_area = Magick::ResourceLimits::area();
  const std::string refused = "refused by the system's ImageMagick policy: ";
  if (width > most_width) {
    error = refused + "width " + std::to_string(width) + " > " + std::to_string(most_width);
  } else if (height > most_height) {
    error = refused + "height " + std::to_string(height) + " > " + std::to_string(most_height);
  } else if (width * height > most_area) {
    error = refused + "area " + std::to_string(width * height) + " > " + std::to_string(most_area) + " pixels";
  } else {
    return false;
  }
  return true;
}

// A policy of this process's own that lets ImageMagick take the sides this
// program takes, 16384 pixels (Debian's policy allows 16000): a file holding
// only those two limits, in a private directory found first along
// MAGICK_CONFIGURE_PATH while ImageMagick starts (it reads its policies
// then), removed right after with the variable. Every other rule and limit
// of the system's policy stays (ImageMagick reads both files, and each
// limit comes from the first that sets it). Nothing is done where the
// variable is set already: a policy chosen that way is kept whole.
class SidesPolicy {
 public:
  SidesPolicy() {
    if (std::getenv("MAGICK_CONFIGURE_PATH") != nullptr) return;
    const char* temporary = std::getenv("TMPDIR");
    std::string directory = std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") +
                            "/miralux-prep.XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr) return;
    directory_ = directory;
    const std::string side = std::to_string(kMaxPictureSide);
    const std::string policy = "<policymap>\n  <policy domain=\"resource\" name=\"width\" value=\"" + side +
                               "\"/>\n  <policy domain=\"resource\" name=\"height\" value=\"" + side +
                               "\"/>\n</policymap>\n";
    const int fd = ::open((directory_ + "/policy.xml").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, policy.data(), policy.size()) == static_cast<ssize_t>(policy.size());
    ::close(fd);
    if (written) ::setenv("MAGICK_CONFIGURE_PATH", directory_.c_str(), 1);
  }
  ~SidesPolicy() {
    if (directory_.empty()) return;
    ::unsetenv("MAGICK_CONFIGURE_PATH");
    ::unlink((directory_ + "/policy.xml").c_str());
    ::rmdir(directory_.c_str());
  }
  SidesPolicy(const SidesPolicy&) = delete;
  SidesPolicy& operator=(const SidesPolicy&) = delete;

 private:
  std::string directory_;  // empty: none made
};

}  // namespace

void InitPictureReading(const char* program_path) {
  // ImageMagick's own start-up, once: it keeps its state for the process.
  static bool started = false;
  if (started) return;
  started = true;
  {
    const SidesPolicy sides;
    Magick::InitializeMagick(program_path);
  }
  Magick::ResourceLimits::width(kMaxPictureSide);
  Magick::ResourceLimits::height(kMaxPictureSide);
  Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPicturePixels));
  // The pixel cache of the largest picture taken (64 megapixels of 8
  // bytes) in memory, or, where the system's policy allows less memory (a
  // policy can only lower these limits), in a temporary file of the disk.
  Magick::ResourceLimits::memory(1024ULL << 20);
  Magick::ResourceLimits::map(1024ULL << 20);
  Magick::ResourceLimits::disk(1024ULL << 20);
  Magick::ResourceLimits::thread(1);
}

bool ReadPicture(const std::string& path, double background, GreyPicture& picture,
                 std::string& error, const DecodeSize& least, PictureReader reader) {
  const std::string name = NameInMessages(path);
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  if (bytes.empty()) {
    error = name + ": empty file";
    return false;
  }
  const char* coder = CoderOf(bytes);
  if (coder == nullptr) {
    error = name + ": not a picture in a known format (PNG, JPEG, GIF, BMP, TIFF, WebP, PNM, PCX)";
    return false;
  }

  const auto [declared_width, declared_height] = DeclaredSize(bytes, coder);
  if (TooLarge(declared_width, declared_height)) {
    error = name + ": picture too large (" + Dimensions(declared_width, declared_height) +
            " pixels; at most " + std::to_string(kMaxPictureSide) + " a side and 64 megapixels)";
    return false;
  }

  if (std::string_view(coder) == "PNG" && !PngChunksFit(bytes)) {
    error = name + ": damaged or truncated picture (a PNG chunk runs past the end of the file)";
    return false;
  }

  // A JPEG photograph without ImageMagick, where the decoder takes it as it is.
  // (It reads greys alone: a picture kept in colour goes to ImageMagick.)
  if (std::string_view(coder) == "JPEG" && reader == PictureReader::kFastest && !picture.keep_colour &&
      ReadJpegDirectly(bytes, least.width, least.height, picture)) {
    return true;
  }
  InitPictureReading(nullptr);
  if (PolicyRefuses(declared_width, declared_height, error)) {
    error = name + ": " + error;
    return false;
  }

  const Magick::Blob blob(bytes.data(), bytes.size());
  Magick::Image image;
  std::size_t own_width = 0, own_height = 0;
  try {
    // The picture is only pinged here: a warning (an unknown tag, a
    // dubious colour profile) is not thrown, and the reading below, which
    // throws it once the picture is whole, decides on it.
    image.quiet(true);
    image.subImage(0);
    image.subRange(1);
    image.magick(coder);
    image.ping(blob);
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    if (width == 0 || height == 0) {
      error = name + ": the picture has no pixels";
      return false;
    }
    if (TooLarge(width, height)) {
      error = name + ": picture too large (" + Dimensions(width, height) + " pixels; at most " +
              std::to_string(kMaxPictureSide) + " a side and 64 megapixels)";
      return false;
    }
    own_width = width;
    own_height = height;
    image = Magick::Image();
    image.quiet(false);
    image.subImage(0);
    image.subRange(1);
    // The least size, given to the JPEG coder, lets the decoder scale by 1/2,
    // 1/4 or 1/8 while it decodes (its DCT scaling), both sides staying at
    // least that large.
    // Only a picture at least twice that size on both sides: below it the
    // coder would ask the decoder for a scale of 0, which it takes as twice
    // the size.
    if (std::string_view(coder) == "JPEG" && least.width > 0 && least.height > 0 &&
        width >= 2 * static_cast<std::size_t>(least.width) && height >= 2 * static_cast<std::size_t>(least.height)) {
      image.defineValue("jpeg", "size", std::to_string(least.width) + "x" + std::to_string(least.height));
    }
    image.read(blob, Magick::Geometry(), coder);
  } catch (const Magick::Error& e) {
    const std::string reason = Reason(e);
    if (reason.find("exceeds limit") != std::string::npos ||
        reason.find("resource") != std::string::npos) {
      // Within this program's limits (checked above), so the system's.
      error = name + ": refused by the system's ImageMagick policy: " + reason + " (" + PolicyLimits() + ")";
    } else if (dynamic_cast<const Magick::ErrorPolicy*>(&e) != nullptr) {  // a coder it does not allow
      error = name + ": refused by the system's ImageMagick policy: " + reason;
    } else {
      error = name + ": damaged or truncated picture (" + reason + ")";
    }
    return false;
  } catch (const Magick::Warning& e) {
    // Damaged data is only a warning for some coders (a JPEG that ends early
    // reads as grey to its end): a picture is taken whole or not at all.
    // Other warnings (an unknown tag, a dubious colour profile) leave the
    // picture whole.
    if (dynamic_cast<const Magick::WarningCorruptImage*>(&e) != nullptr || !image.isValid()) {
      error = name + ": damaged or truncated picture (" + Reason(e) + ")";
      return false;
    }
  } catch (const std::exception& e) {
    error = name + ": cannot read the picture (" + std::string(e.what()) + ")";
    return false;
  }

  try {
    // Upright as the camera saw it: the EXIF orientation turned into pixels.
    // Orientations 5 to 8 turn the picture a quarter round.
    if (image.orientation() >= Magick::LeftTopOrientation) std::swap(own_width, own_height);
    image.autoOrient();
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

    // The sRGB curve of the 16-bit samples: those of 8-bit pictures (v x
    // 257) from the table of 256, the others worked out as they come.
    const std::array<float, 256>& linear_of_8 = LinearOf8BitSamples();
    std::vector<float> linear_of_16;
    const auto linear_of = [&](uint16_t sample) {
      if (sample % 257 == 0) return linear_of_8[sample / 257];
      if (linear_of_16.empty()) linear_of_16.assign(65536, -1.0f);
      float& linear = linear_of_16[sample];
      if (linear < 0) linear = static_cast<float>(LinearFromEncoded(sample / 65535.0));
      return linear;
    };
    picture.width = width;
    picture.height = height;
    picture.own_width = static_cast<int>(own_width);
    picture.own_height = static_cast<int>(own_height);
    picture.linear.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.linear.size(); ++i) {
      const uint16_t* p = &pixels[channels * i];
      const double y = LinearLuminance(linear_of(p[0]), linear_of(p[1]), linear_of(p[2]));
      const double alpha = has_alpha ? p[3] / 65535.0 : 1.0;  // coverage, a mix in linear light
      picture.linear[i] = static_cast<float>(alpha * y + (1 - alpha) * background);
    }
    if (picture.keep_colour) {
      // Colour pages take every sample's linear value: the whole table, once.
      std::vector<float> linear_table(65536);
      for (std::size_t v = 0; v < linear_table.size(); ++v) linear_table[v] = linear_of(static_cast<uint16_t>(v));
      KeepColour(pixels, channels, linear_table, background, picture);
    }
  } catch (const std::exception& e) {
    error = name + ": cannot read the picture (" + Reason(e) + ")";
    return false;
  }
  return true;
}

}  // namespace miralux::prep
