#include "picture/pcx_reader.h"

#include <algorithm>

#include "picture/pcx_format.h"
#include "platform/console.h"
#include "platform/spinner.h"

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

void SetFromPalette(LuminanceTable& table, const uint8_t* rgb, int entries) {
  for (int i = 0; i < entries; ++i) {
    table[static_cast<std::size_t>(i)] = PaletteLuminance({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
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
  SetFromPalette(reader.image.luminance_table, palette.data(), 256);
  return true;
}

// Reads the samples of one plane line, most significant bits first; a new
// byte is taken whenever a sample starts at bit position 0.
struct SampleCursor {
  uint8_t byte = 0;  // the byte the current samples come from
  uint8_t bit = 0;   // bit position of the next sample in `byte`, 0 = take a new byte
};

uint8_t TakeSample(PcxReader& reader, SampleCursor& cursor) {
  const uint8_t bits = reader.image.bits_per_pixel;
  if (cursor.bit == 0) cursor.byte = NextPcxByte(reader);
  const uint8_t sample =
      static_cast<uint8_t>((cursor.byte >> (8 - bits - cursor.bit)) & ((1u << bits) - 1));
  cursor.bit = static_cast<uint8_t>((cursor.bit + bits) % 8);
  return sample;
}

void SkipSamples(PcxReader& reader, SampleCursor& cursor, uint64_t count) {
  while (count > 0 && cursor.bit != 0) {
    TakeSample(reader, cursor);
    --count;
  }
  const uint64_t per_byte = 8u / reader.image.bits_per_pixel;
  SkipPcxBytes(reader.file, reader.decoder, count / per_byte);
  for (count %= per_byte; count > 0; --count) TakeSample(reader, cursor);
}

}  // namespace

bool OpenPcx(const std::string& pcx_name, PcxReader& reader) {
  reader.image = PcxImage{};
  ResetRunDecoder(reader.decoder);
  if (!platform::OpenFile(pcx_name, reader.file)) {
    platform::ConsoleWriteLine("Ouverture de '" + pcx_name + "' impossible");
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
  if (!IsAcceptedDepth(image.bits_per_pixel) || !IsAcceptedDepth(image.planes) ||
      image.bits_per_pixel * image.planes > 8) {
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

  image.colour_count = static_cast<uint16_t>(1u << (image.planes * image.bits_per_pixel));
  image.bytes_per_line = Word(header.data(), kPcxOffsetBytesPerLine);
  image.samples_per_line = uint32_t{image.bytes_per_line} * 8 / image.bits_per_pixel;

  LuminanceTable& table = image.luminance_table;
  switch (image.colour_count) {
    case 2:
      table[0] = 0;
      table[1] = 255;
      break;
    case 4:
      std::copy(kLuminance4.begin(), kLuminance4.end(), table.begin());
      break;
    case 16:
      if (image.version >= kPcxFirstPaletteVersion) {
        SetFromPalette(table, header.data() + kPcxOffsetPalette16, 16);
      } else {
        for (std::size_t i = 0; i < DefaultPalette16.size(); ++i) {
          table[i] = PaletteLuminance(DefaultPalette16[i]);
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
  for (uint8_t plane = 0; plane < reader.image.planes; ++plane) {
    SampleCursor cursor;
    SkipSamples(reader, cursor, reader.image.samples_per_line);
  }
}

void ReadSourceLine(PcxReader& reader, Sampling& sampling) {
  const SourceRect& rect = sampling.source_rect;
  std::vector<uint8_t>& line = sampling.source_line;
  line.assign(static_cast<std::size_t>(std::max(rect.width, 0)), 0);
  const PcxImage& image = reader.image;

  if (sampling.decoded_rows < static_cast<uint32_t>(std::max(rect.height, 0))) {
    for (uint8_t plane = 0; plane < image.planes; ++plane) {
      const unsigned shift = plane * image.bits_per_pixel;
      SampleCursor cursor;
      SkipSamples(reader, cursor, rect.x);
      for (uint8_t& pixel : line) {
        pixel = static_cast<uint8_t>(pixel | TakeSample(reader, cursor) << shift);
      }
      // A header with too few bytes per line has no rest: its samples run on
      // into the data that follows, and nothing is skipped.
      const int64_t rest = int64_t{image.samples_per_line} - rect.x - rect.width;
      if (rest > 0) SkipSamples(reader, cursor, static_cast<uint64_t>(rest));
    }
  }
  for (uint8_t& pixel : line) pixel = image.luminance_table[pixel];
  ++sampling.decoded_rows;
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
