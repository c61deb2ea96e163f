// The PCX reader: opens and validates the picture file (one French message
// line names the first fault), reduces its palette to one luminance per
// colour index, and delivers the picture line by line as luminances 0 (black)
// to 255 (white), restricted to the source rectangle. The file is read
// forwards through the run decoder; only one picture line is held at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/pcx_format.h"
#include "picture/run_decoder.h"
#include "picture/sampling.h"
#include "platform/dos_file.h"

namespace miralux {

inline constexpr uint16_t kMaxPictureWidth = 10240;

// Colour index to luminance 0..255; only the first colour_count entries are set.
using LuminanceTable = std::array<uint8_t, 256>;

struct PcxImage {
  uint16_t width = 0;             // pixels: x max - x min + 1
  uint16_t height = 0;            // lines: y max - y min + 1
  uint16_t colour_count = 0;      // 2, 4, 16 or 256
  uint32_t samples_per_line = 0;  // samples in one plane line: bytes per line x 8 / bits per pixel
  uint16_t bytes_per_line = 0;    // decoded bytes of one plane line, as the header says
  uint8_t bits_per_pixel = 0;     // in one plane: 1, 2, 4 or 8
  uint8_t planes = 0;             // 1, 2, 4 or 8
  uint8_t version = 0;
  LuminanceTable luminance_table{};
  // The colour of every index the luminance table was made from (the four
  // greys of a 4-colour picture, black and white of a 2-colour one); a
  // picture of three 8-bit planes is red, green and blue and has none.
  std::array<PaletteEntry, 256> palette{};
};

// A picture of three planes of 8 bits: red, green and blue lines, read only
// for colour pages.
inline bool IsTrueColour(const PcxImage& image) { return image.planes == 3 && image.bits_per_pixel == 8; }

// The luminances of the samples of every byte value (the first sample in the
// first byte), for a picture of one plane of 1, 2 or 4 bits, and the
// luminance table and sample width they were made for.
using ByteLuminances = std::array<std::array<uint8_t, 8>, 256>;
struct ByteLuminanceCache {
  ByteLuminances table{};
  LuminanceTable source{};
  uint8_t bits = 0;  // 0: not made yet
};

// The luminances of four pixels of a picture of four planes of 1 bit, by the
// 16 bits the planes hold of them, and the luminance table they were made for.
using NibbleLuminances = std::vector<std::array<uint8_t, 4>>;
struct NibbleLuminanceCache {
  NibbleLuminances table;  // empty: not made yet
  LuminanceTable source{};
};

// The luminances of two neighbouring pixels of an 8-bit picture, by their
// two colour indices (the first in the low byte, and the same in the
// result), and the luminance table they were made for.
struct PairLuminanceCache {
  std::vector<uint16_t> table;  // empty: not made yet
  LuminanceTable source{};
};

// The open picture file, what its header says, and the decoder reading it.
// Owned by the run; the file stays open until ClosePcx.
struct PcxReader {
  platform::DosFile file;
  PcxImage image;
  RunDecoder decoder;
  std::vector<uint8_t> plane_bytes;  // ReadSourceLine: the decoded bytes of one plane line
  std::vector<uint8_t> indices;      // ReadSourceLine: the samples unpacked from them (indices or luminances)
  ByteLuminanceCache byte_luminances;
  NibbleLuminanceCache nibble_luminances;
  PairLuminanceCache pair_luminances;
  bool lines_of_runs = false;  // the last 8-bit line came mostly from runs: decode the next run by run
  // 8-bit lines decoded straight into luminances in vector registers (the
  // CPU has AVX-512 VBMI2); else indices, then the lookup of the scalar
  // path. Set by OpenPcx; both give the same luminances.
  bool translate_in_decoder = false;
  bool true_colour_accepted = false;  // set before OpenPcx: three 8-bit planes are read (colour pages)
};

// Opens the picture `pcx_name` (a DOS name), checks its header and builds its
// luminance table. On false one message line has been written and the file
// is closed.
bool OpenPcx(const std::string& pcx_name, PcxReader& reader);

// The same for the file at `linux_path`, which the messages call `shown_name`
// (code page 437).
bool OpenPcxFile(const std::string& shown_name, const std::string& linux_path, PcxReader& reader);

// Closes the picture file.
void ClosePcx(PcxReader& reader);

// The next decoded byte of the image data; 0 once the file is exhausted.
uint8_t NextPcxByte(PcxReader& reader);

// Decodes and drops one whole picture line (every plane).
void SkipSourceLine(PcxReader& reader);

// Decodes the next picture line into sampling.source_line as luminances,
// keeping the columns of source_rect, and counts it in decoded_rows. Once
// decoded_rows has reached the height of source_rect nothing more is read and
// the line is the luminance of colour 0.
void ReadSourceLine(PcxReader& reader, Sampling& sampling);

// True when every picture line ReadSourceLine would still deliver is the
// luminance of colour 0: the source rectangle has been read to its bottom, or
// the image data has run out.
bool RemainingLinesAreColourZero(PcxReader& reader, const Sampling& sampling);

// Rewinds to the image data and skips the picture lines above source_rect,
// turning a spinner after "Recherche du début de l'image ...  " while it does.
void SkipToFirstRow(PcxReader& reader, const Sampling& sampling);

}  // namespace miralux
