// Writing 8-bit, one-plane PCX pictures: the run-length encoder, the
// 8192-byte output buffer in front of the file, the 128-byte header and the
// 256-colour palette at the end. The PCX re-save writes its 64 grey levels
// through it; any other 8-bit picture with its own palette can be written
// the same way.
//
// A file is written in three moves:
//   CreatePcxWriter    begins the file and reserves the 128 header bytes;
//   WritePcxLine       encodes one pixel line (runs never cross a line);
//   FinishPcxWriter    writes the palette and the header and puts the file in
//                      place.
// The file is a replacing file (platform/replacing_file.h): written beside the
// target and renamed over it once complete, so an older file stays whole
// until then. A write error is remembered: later bytes are dropped and
// FinishPcxWriter fails, so a truncated file is never taken for a complete one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/pcx_format.h"
#include "platform/dos_file.h"
#include "platform/replacing_file.h"

namespace miralux {

inline constexpr uint16_t kPcxOutputBufferSize = 8192;  // bytes
inline constexpr uint8_t kPcxWrittenVersion = 5;        // header version of the files written
inline constexpr uint8_t kPcxGreyLevels = 64;           // levels of the re-saved pictures

using PcxPalette256 = std::array<PaletteEntry, 256>;

// The re-save's palette: entry i from 0 to 63 is the grey (4i, 4i, 4i),
// entries 64 to 255 are black.
PcxPalette256 GreyPalette64();

// The bytes on their way to the file: written out when the buffer is full and
// at the end.
struct PcxOutputBuffer {
  platform::DosFile* file = nullptr;        // where full buffers go
  std::string* memory = nullptr;            // or, without a file, the bytes they are added to
  std::array<uint8_t, kPcxOutputBufferSize> bytes{};
  uint16_t fill = 0;                        // bytes held, 0..8192
  bool write_failed = false;                // a write to the file failed; nothing more is written
  int error_number = 0;                     // the errno of that write
};

// A run of equal pixel values being counted.
struct PcxRunEncoder {
  uint8_t value = 0;   // the pixel value of the pending run
  uint8_t length = 0;  // its length, 0: no run pending (at most 63)
};

// Appends one byte; a full buffer goes to the file first.
void PutPcxByte(PcxOutputBuffer& output, uint8_t byte);

// Writes what the buffer holds to the file and empties it; false when this
// or an earlier write failed.
bool FlushPcxOutput(PcxOutputBuffer& output);

// Counts one pixel value into the run, ending the run when the value changes
// or the run reaches 63.
void EncodePcxPixel(PcxRunEncoder& run, PcxOutputBuffer& output, uint8_t value);

// Writes the pending run: 0xC0 + length and the value for runs of 3 or more
// and for values of 0xC0 and above, else the value once or twice.
void EndPcxRun(PcxRunEncoder& run, PcxOutputBuffer& output);

// The 128-byte header of an 8-bit, one-plane, run-length picture of
// `width` x `lines` pixels (version 5, the built-in 16-colour palette in the
// header, `width` bytes per line, resolution and palette information 0).
std::array<uint8_t, kPcxHeaderSize> PcxHeaderBytes(uint16_t width, uint16_t lines);

// One picture file being written, into the replacing file that
// CreatePcxWriter began.
struct PcxWriter {
  platform::ReplacingFile replacement;
  PcxOutputBuffer output;
  PcxRunEncoder run;
  int64_t size = 0;  // the file's size in bytes, noted when it is finished

  PcxWriter() = default;
  PcxWriter(const PcxWriter&) = delete;  // the output buffer points at its file
  PcxWriter& operator=(const PcxWriter&) = delete;
};

// Begins the file that replaces `dos_name` and reserves the header. False
// when it cannot be begun (`error` and replacement.error_number tell why).
bool CreatePcxWriter(PcxWriter& writer, std::string_view dos_name,
                     platform::FileError* error = nullptr);

// The same for a file named by its Linux path.
bool CreatePcxWriterAtPath(PcxWriter& writer, std::string_view linux_path,
                           platform::FileError* error = nullptr);

// Encodes one pixel line and ends its run.
void WritePcxLine(PcxWriter& writer, const uint8_t* pixels, std::size_t count);

// Ends the pending run, writes out the buffer, appends 0x0C and the palette,
// writes the header for `width` x `lines` pixels, notes the size and puts
// the file in place. False when any write or the commit failed: the older
// file is then as it was and no temporary file is left.
bool FinishPcxWriter(PcxWriter& writer, uint16_t width, uint16_t lines,
                     const PcxPalette256& palette);

// Writes a whole picture, `pixels` holding `lines` rows of `width` bytes, top
// to bottom. False when the file cannot be created or written.
bool SavePcxPicture(std::string_view dos_name, uint16_t width, uint16_t lines,
                    const std::vector<uint8_t>& pixels, const PcxPalette256& palette);

// The bytes of the PCX file of a whole picture, as SavePcxPicture writes it,
// made in memory (for a file that cannot be rewritten at its start, such as
// a pipe). Empty when `pixels` holds less than the picture.
std::string PcxPictureBytes(uint16_t width, uint16_t lines, const std::vector<uint8_t>& pixels,
                            const PcxPalette256& palette);

}  // namespace miralux
