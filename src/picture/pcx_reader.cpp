#include "picture/pcx_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "picture/pcx_format.h"
#include "platform/console.h"
#include "platform/spinner.h"
#include "platform/system_reason.h"

namespace miralux {
namespace {

// Messages, in code page 437 (0x82 is "é").
constexpr const char* kUnknownFile = "fichier PCX non reconnu";
constexpr const char* kUnknownVersion = "version non reconnue";
constexpr const char* kUnknownEncoding = "type de codage inconnu";
constexpr const char* kUnknownLayout = "organisation d'image non reconnue";
constexpr const char* kBadResolution = "r\x82solution invalide";
constexpr const char* kPaletteNotFound = "Palette 256 couleurs non trouv\x82" "e";
constexpr const char* kBadPalette = "Palette invalide";
constexpr const char* kSeekingFirstRow = "Recherche du d\x82" "but de l'image ...  ";

// Luminances of the 4-colour pictures, whatever their palette says.
constexpr std::array<uint8_t, 4> kLuminance4 = {0, 151, 76, 255};

constexpr int kRowsPerSpinnerStep = 32;

// Reads up to `count` bytes, going on after short reads; returns how many came.
int64_t ReadFully(platform::DosFile& file, uint8_t* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const int64_t n = platform::ReadFile(file, buffer + done, static_cast<std::size_t>(count - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

uint16_t Word(const uint8_t* header, int offset) {
  return static_cast<uint16_t>(header[offset] | header[offset + 1] << 8);
}

bool IsAcceptedDepth(uint8_t value) { return value == 1 || value == 2 || value == 4 || value == 8; }

bool Refuse(PcxReader& reader, const char* message) {
  platform::ConsoleWriteLine(message);
  platform::CloseFile(reader.file);
  return false;
}

void SetFromPalette(PcxImage& image, const uint8_t* rgb, int entries) {
  for (int i = 0; i < entries; ++i) {
    const PaletteEntry colour{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    image.palette[static_cast<std::size_t>(i)] = colour;
    image.luminance_table[static_cast<std::size_t>(i)] = PaletteLuminance(colour);
  }
}

// The 256-colour palette: the marker 769 bytes before the end, then 768 bytes.
bool ReadPalette256(PcxReader& reader) {
  platform::DosFile& file = reader.file;
  const int64_t size = platform::FileSize(file);
  uint8_t marker = 0;
  const int64_t marker_position = size - (kPcxPalette256Size + 1);
  if (size < 0 || marker_position < 0 || !platform::SeekFile(file, marker_position) ||
      ReadFully(file, &marker, 1) != 1 || marker != kPcxPalette256Marker) {
    return Refuse(reader, kPaletteNotFound);
  }
  std::array<uint8_t, kPcxPalette256Size> palette{};
  if (ReadFully(file, palette.data(), kPcxPalette256Size) != kPcxPalette256Size) {
    return Refuse(reader, kBadPalette);
  }
  SetFromPalette(reader.image, palette.data(), 256);
  return true;
}

// The samples of one byte, most significant bits first, one per byte of the
// entry (the first sample in the entry's first byte), for samples `kBits` wide.
template <int kBits>
constexpr std::array<std::array<uint8_t, 8>, 256> MakeUnpackTable() {
  std::array<std::array<uint8_t, 8>, 256> table{};
  constexpr int kPerByte = 8 / kBits;
  for (int value = 0; value < 256; ++value) {
    for (int s = 0; s < kPerByte; ++s) {
      table[static_cast<std::size_t>(value)][static_cast<std::size_t>(s)] =
          static_cast<uint8_t>((value >> (8 - kBits * (s + 1))) & ((1 << kBits) - 1));
    }
  }
  return table;
}

constexpr auto kUnpack1 = MakeUnpackTable<1>();
constexpr auto kUnpack2 = MakeUnpackTable<2>();
constexpr auto kUnpack4 = MakeUnpackTable<4>();

// Unpacks `count` bytes of one plane into 8 / kBits colour index bits each,
// shifted left by `shift`: the first plane sets `indices`, the others OR
// into it. (Every sample shifted into place stays below 256, so shifting all
// samples of a byte at once as one 64-bit word keeps them apart.)
template <int kBits>
void UnpackPlane(const uint8_t* bytes, std::size_t count, unsigned shift, uint8_t* indices) {
  constexpr std::size_t kPerByte = 8 / kBits;
  const auto& table = kBits == 1 ? kUnpack1 : kBits == 2 ? kUnpack2 : kUnpack4;
  for (std::size_t j = 0; j < count; ++j, indices += kPerByte) {
    uint64_t samples = 0;
    std::memcpy(&samples, table[bytes[j]].data(), 8);
    samples <<= shift;
    if (shift != 0) {
      uint64_t before = 0;
      std::memcpy(&before, indices, kPerByte);
      samples |= before;
    }
    std::memcpy(indices, &samples, kPerByte);
  }
}

// The luminances of the samples of each byte value, for a picture of one
// plane of 1, 2 or 4 bits, made again whenever the luminance table changes.
const ByteLuminances& ByteLuminancesOf(PcxReader& reader) {
  const PcxImage& image = reader.image;
  ByteLuminanceCache& cache = reader.byte_luminances;
  if (cache.bits != image.bits_per_pixel || cache.source != image.luminance_table) {
    const auto& unpack = image.bits_per_pixel == 1 ? kUnpack1 : image.bits_per_pixel == 2 ? kUnpack2 : kUnpack4;
    for (std::size_t value = 0; value < 256; ++value) {
      for (std::size_t s = 0; s < 8; ++s) cache.table[value][s] = image.luminance_table[unpack[value][s]];
    }
    cache.bits = image.bits_per_pixel;
    cache.source = image.luminance_table;
  }
  return cache.table;
}

// Writes the luminances of the samples of `count` bytes of one plane.
template <int kBits>
void UnpackLuminances(const uint8_t* bytes, std::size_t count, const ByteLuminances& table, uint8_t* out) {
  constexpr std::size_t kPerByte = 8 / kBits;
  for (std::size_t j = 0; j < count; ++j, out += kPerByte) std::memcpy(out, table[bytes[j]].data(), kPerByte);
}

// The luminances of four pixels of a picture of four planes of 1 bit, from
// the four bits each plane holds of them (plane p in bits 4p to 4p + 3, the
// first pixel in the highest bit), made again whenever the luminance table
// changes.
const NibbleLuminances& NibbleLuminancesOf(PcxReader& reader) {
  const PcxImage& image = reader.image;
  NibbleLuminanceCache& cache = reader.nibble_luminances;
  if (cache.table.empty() || cache.source != image.luminance_table) {
    cache.table.resize(1u << 16);
    for (unsigned key = 0; key < (1u << 16); ++key) {
      for (unsigned pixel = 0; pixel < 4; ++pixel) {
        unsigned index = 0;
        for (unsigned plane = 0; plane < 4; ++plane) index |= (key >> (4 * plane + 3 - pixel) & 1u) << plane;
        cache.table[key][pixel] = image.luminance_table[index];
      }
    }
    cache.source = image.luminance_table;
  }
  return cache.table;
}

// The luminances of pairs of pixels of an 8-bit picture, made again
// whenever the luminance table changes.
const std::vector<uint16_t>& PairLuminancesOf(PcxReader& reader) {
  const LuminanceTable& luminances = reader.image.luminance_table;
  PairLuminanceCache& cache = reader.pair_luminances;
  if (cache.table.empty() || cache.source != luminances) {
    cache.table.resize(1u << 16);
    for (unsigned second = 0; second < 256; ++second) {
      for (unsigned first = 0; first < 256; ++first) {
        cache.table[second << 8 | first] = static_cast<uint16_t>(luminances[second] << 8 | luminances[first]);
      }
    }
    cache.source = luminances;
  }
  return cache.table;
}

// Pictures of fewer pixels than this look their luminances up one by one:
// making the table of pairs would take longer.
constexpr uint64_t kPairTablePixels = uint64_t{1} << 18;

// The luminances of `count` colour indices of an 8-bit picture: two at a
// time from eight-byte words where the byte order allows and the picture is
// large, else one by one. Returns how many of the indices were taken as
// eight equal ones at once.
std::size_t LookUpLuminances(PcxReader& reader, const uint8_t* indices, std::size_t count, uint8_t* out) {
  std::size_t i = 0;
  std::size_t uniform = 0;
  const uint64_t pixels = uint64_t{reader.image.width} * reader.image.height;
  if (std::endian::native == std::endian::little && pixels >= kPairTablePixels) {
    const uint16_t* pairs = PairLuminancesOf(reader).data();
    for (; i + 8 <= count; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, indices + i, 8);
      uint64_t luminances = 0;
      if (((word ^ (word << 8)) >> 8) == 0) {  // eight times the same index, as within a run
        luminances = reader.image.luminance_table[word & 0xFF] * uint64_t{0x0101010101010101};
        uniform += 8;
      } else {
        luminances = uint64_t{pairs[word & 0xFFFF]} | uint64_t{pairs[(word >> 16) & 0xFFFF]} << 16 |
                     uint64_t{pairs[(word >> 32) & 0xFFFF]} << 32 | uint64_t{pairs[word >> 48]} << 48;
      }
      std::memcpy(out + i, &luminances, 8);
    }
  }
  const LuminanceTable& table = reader.image.luminance_table;
  for (; i < count; ++i) out[i] = table[indices[i]];
  return uniform;
}

// Where one plane line's wanted samples lie: the samples of columns x to
// x + width - 1 come from the decoded bytes first to end - 1, and the plane
// line takes `total` decoded bytes. A header with too few bytes per line has
// no rest: its samples run on into the data that follows, and the line ends
// with the last wanted sample.
struct PlaneSpan {
  uint64_t first = 0;
  uint64_t end = 0;
  uint64_t total = 0;
};

PlaneSpan SpanOf(const PcxImage& image, const SourceRect& rect) {
  const uint64_t per_byte = 8u / image.bits_per_pixel;
  const uint64_t end_sample = uint64_t{rect.x} + static_cast<uint64_t>(std::max(rect.width, 0));
  PlaneSpan span;
  span.first = rect.x / per_byte;
  span.end = (end_sample + per_byte - 1) / per_byte;
  span.total = std::max<uint64_t>(image.bytes_per_line, span.end);
  return span;
}

// Decodes one plane line, keeping its bytes first to end - 1 in `out`, which
// has room for `room` bytes.
void DecodePlaneLine(PcxReader& reader, const PlaneSpan& span, uint8_t* out, std::size_t room) {
  SkipPcxBytes(reader.file, reader.decoder, span.first);
  DecodePcxBytes(reader.file, reader.decoder, out, static_cast<std::size_t>(span.end - span.first), room);
  SkipPcxBytes(reader.file, reader.decoder, span.total - span.end);
}

void ReadPlaneLines(PcxReader& reader, const SourceRect& rect, std::vector<uint8_t>& line) {
  const PcxImage& image = reader.image;
  const PlaneSpan span = SpanOf(image, rect);
  if (line.empty()) {
    SkipPcxBytes(reader.file, reader.decoder, span.total * image.planes);
    return;
  }
  if (image.bits_per_pixel == 8) {  // one plane: bytes are indices
    if (reader.translate_in_decoder) {
      // Every line window by window, each index turned into its luminance in
      // vector registers as it is decoded, runs as one fill of theirs.
      reader.indices.resize(line.size() + kDecodeSlack);
      SkipPcxBytes(reader.file, reader.decoder, span.first);
      DecodeTranslatedPcxBytes(reader.file, reader.decoder, reader.indices.data(), line.size(),
                               reader.indices.size(), image.luminance_table);
      SkipPcxBytes(reader.file, reader.decoder, span.total - span.end);
      std::memcpy(line.data(), reader.indices.data(), line.size());
      return;
    }
    // Without the vector instructions, a line of a photograph (short runs)
    // is decoded window by window into colour indices, then looked up; a
    // line of long runs is faster decoded run by run straight into
    // luminances. Which one the last line was decides for the next (both
    // give the same bytes).
    std::size_t run_bytes = 0;
    if (reader.lines_of_runs) {
      SkipPcxBytes(reader.file, reader.decoder, span.first);
      run_bytes = DecodePcxSpans(reader.file, reader.decoder, line.size(),
                                 TranslatingSink{line.data(), line.data() + line.size(), image.luminance_table.data()})
                      .run_bytes;
      SkipPcxBytes(reader.file, reader.decoder, span.total - span.end);
    } else {
      reader.indices.resize(line.size() + kDecodeSlack);
      DecodePlaneLine(reader, span, reader.indices.data(), reader.indices.size());
      run_bytes = LookUpLuminances(reader, reader.indices.data(), line.size(), line.data());
    }
    reader.lines_of_runs = run_bytes * 2 > line.size();
    return;
  }

  // Samples narrower than a byte: the plane lines' bytes, then the samples
  // of all planes together, from the first sample of the first byte kept.
  const std::size_t per_byte = 8u / image.bits_per_pixel;
  const auto taken = static_cast<std::size_t>(span.end - span.first);
  reader.plane_bytes.resize(taken * image.planes + kDecodeSlack);
  for (std::size_t plane = 0; plane < image.planes; ++plane) {
    // The room after a plane's bytes is that of the planes still to come.
    DecodePlaneLine(reader, span, reader.plane_bytes.data() + plane * taken,
                    reader.plane_bytes.size() - plane * taken);
  }
  reader.indices.resize(taken * per_byte);
  const uint8_t* bytes = reader.plane_bytes.data();
  uint8_t* samples = reader.indices.data();
  if (image.planes == 1) {  // each byte straight to the luminances of its samples
    const ByteLuminances& table = ByteLuminancesOf(reader);
    switch (image.bits_per_pixel) {
      case 1: UnpackLuminances<1>(bytes, taken, table, samples); break;
      case 2: UnpackLuminances<2>(bytes, taken, table, samples); break;
      default: UnpackLuminances<4>(bytes, taken, table, samples); break;
    }
  } else if (image.planes == 4 && image.bits_per_pixel == 1) {  // 16 colours: four pixels at a time
    const NibbleLuminances& table = NibbleLuminancesOf(reader);
    const uint8_t* p0 = bytes;
    const uint8_t* p1 = p0 + taken;
    const uint8_t* p2 = p1 + taken;
    const uint8_t* p3 = p2 + taken;
    for (std::size_t j = 0; j < taken; ++j, samples += 8) {
      const unsigned high = (p0[j] >> 4) | (p1[j] & 0xF0u) | (p2[j] & 0xF0u) << 4 | (p3[j] & 0xF0u) << 8;
      const unsigned low = (p0[j] & 0x0Fu) | (p1[j] & 0x0Fu) << 4 | (p2[j] & 0x0Fu) << 8 | (p3[j] & 0x0Fu) << 12;
      std::memcpy(samples, table[high].data(), 4);
      std::memcpy(samples + 4, table[low].data(), 4);
    }
  } else {  // colour indices plane by plane, then their luminances
    for (unsigned plane = 0; plane < image.planes; ++plane) {
      const unsigned shift = plane * image.bits_per_pixel;
      const uint8_t* plane_bytes = bytes + plane * taken;
      switch (image.bits_per_pixel) {
        case 1: UnpackPlane<1>(plane_bytes, taken, shift, samples); break;
        case 2: UnpackPlane<2>(plane_bytes, taken, shift, samples); break;
        default: UnpackPlane<4>(plane_bytes, taken, shift, samples); break;
      }
    }
    for (std::size_t i = 0; i < taken * per_byte; ++i) samples[i] = image.luminance_table[samples[i]];
  }
  std::memcpy(line.data(), reader.indices.data() + rect.x % per_byte, line.size());
}

}  // namespace

bool OpenPcx(const std::string& pcx_name, PcxReader& reader) {
  return OpenPcxFile(pcx_name, platform::ResolveDosName(pcx_name, platform::NameUse::kRead), reader);
}

bool OpenPcxFile(const std::string& shown_name, const std::string& linux_path, PcxReader& reader) {
  reader.image = PcxImage{};
  ResetRunDecoder(reader.decoder);
  reader.lines_of_runs = false;
  reader.translate_in_decoder = CanCompressShortRuns();
  if (!platform::OpenPathFile(linux_path, reader.file)) {
    const int reason = errno;
    platform::ConsoleWriteLine("Ouverture de '" + shown_name + "' impossible");
    platform::WriteSystemReason(linux_path, reason);
    return false;
  }

  std::array<uint8_t, kPcxHeaderSize> header{};
  if (ReadFully(reader.file, header.data(), kPcxHeaderSize) != kPcxHeaderSize ||
      header[kPcxOffsetManufacturer] != kPcxManufacturer) {
    return Refuse(reader, kUnknownFile);
  }
  PcxImage& image = reader.image;
  image.version = header[kPcxOffsetVersion];
  if (image.version < 2) return Refuse(reader, kUnknownVersion);
  if (header[kPcxOffsetEncoding] != kPcxRunLengthEncoding) return Refuse(reader, kUnknownEncoding);

  image.bits_per_pixel = header[kPcxOffsetBitsPerPixel];
  image.planes = header[kPcxOffsetPlanes];
  const bool accepted_colour = reader.true_colour_accepted && IsTrueColour(image);
  if (!accepted_colour && (!IsAcceptedDepth(image.bits_per_pixel) || !IsAcceptedDepth(image.planes) ||
                           image.bits_per_pixel * image.planes > 8)) {
    return Refuse(reader, kUnknownLayout);
  }

  // Both sizes wrap at 16 bits on purpose: x max below x min gives a huge width.
  image.width = static_cast<uint16_t>(Word(header.data(), kPcxOffsetXMax) -
                                      Word(header.data(), kPcxOffsetXMin) + 1);
  image.height = static_cast<uint16_t>(Word(header.data(), kPcxOffsetYMax) -
                                       Word(header.data(), kPcxOffsetYMin) + 1);
  if (image.width == 0 || image.width > kMaxPictureWidth || image.height == 0) {
    return Refuse(reader, kBadResolution);
  }

  image.bytes_per_line = Word(header.data(), kPcxOffsetBytesPerLine);
  image.samples_per_line = uint32_t{image.bytes_per_line} * 8 / image.bits_per_pixel;
  if (accepted_colour) return true;  // no palette: colour_count stays 0
  image.colour_count = static_cast<uint16_t>(1u << (image.planes * image.bits_per_pixel));

  LuminanceTable& table = image.luminance_table;
  switch (image.colour_count) {
    case 2:
    case 4:
      // The luminances are fixed; the colours, for colour pages, are those
      // of the header's palette where it has one, else the same greys.
      if (image.colour_count == 2) {
        table[0] = 0;
        table[1] = 255;
      } else {
        std::copy(kLuminance4.begin(), kLuminance4.end(), table.begin());
      }
      for (std::size_t i = 0; i < image.colour_count; ++i) {
        const uint8_t* entry = header.data() + kPcxOffsetPalette16 + 3 * i;
        image.palette[i] = image.version >= kPcxFirstPaletteVersion
                               ? PaletteEntry{entry[0], entry[1], entry[2]}
                               : PaletteEntry{table[i], table[i], table[i]};
      }
      break;
    case 16:
      if (image.version >= kPcxFirstPaletteVersion) {
        SetFromPalette(image, header.data() + kPcxOffsetPalette16, 16);
      } else {
        for (std::size_t i = 0; i < DefaultPalette16.size(); ++i) {
          table[i] = PaletteLuminance(DefaultPalette16[i]);
          image.palette[i] = DefaultPalette16[i];
        }
      }
      break;
    default:  // 256
      if (!ReadPalette256(reader)) return false;
      break;
  }
  return true;
}

void ClosePcx(PcxReader& reader) { platform::CloseFile(reader.file); }

uint8_t NextPcxByte(PcxReader& reader) { return NextPcxByte(reader.file, reader.decoder); }

void SkipSourceLine(PcxReader& reader) {
  SkipPcxBytes(reader.file, reader.decoder, uint64_t{reader.image.planes} * reader.image.bytes_per_line);
}

void ReadSourceLine(PcxReader& reader, Sampling& sampling) {
  const SourceRect& rect = sampling.source_rect;
  std::vector<uint8_t>& line = sampling.source_line;
  line.resize(static_cast<std::size_t>(std::max(rect.width, 0)));
  if (sampling.decoded_rows < static_cast<uint32_t>(std::max(rect.height, 0))) {
    ReadPlaneLines(reader, rect, line);
  } else {
    std::fill(line.begin(), line.end(), reader.image.luminance_table[0]);
  }
  ++sampling.decoded_rows;
}

bool RemainingLinesAreColourZero(PcxReader& reader, const Sampling& sampling) {
  return sampling.decoded_rows >= static_cast<uint32_t>(std::max(sampling.source_rect.height, 0)) ||
         PcxDataEnded(reader.file, reader.decoder);
}

void SkipToFirstRow(PcxReader& reader, const Sampling& sampling) {
  platform::SeekFile(reader.file, kPcxHeaderSize);
  ResetRunDecoder(reader.decoder);
  const uint16_t first_row = sampling.source_rect.y;
  if (first_row == 0) return;

  platform::ConsoleWrite(kSeekingFirstRow);
  platform::Spinner spinner;
  for (uint32_t count = 0; count < first_row; ++count) {
    SkipSourceLine(reader);
    if (count % kRowsPerSpinnerStep == 0) platform::DrawSpinner(spinner);
  }
  platform::ClearConsoleLine();
}

}  // namespace miralux
