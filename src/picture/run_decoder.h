// The run-length decoder of PCX image data: raw bytes come from the file
// through an 8192-byte buffer and leave as decoded bytes. Runs are not cut at
// line ends. Once the file is exhausted every further byte is 0.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos_file.h"

namespace miralux {

inline constexpr uint16_t kRunBufferSize = 8192;

struct RunDecoder {
  std::array<uint8_t, kRunBufferSize> buffer{};  // raw bytes read from the file
  uint16_t valid = 0;        // bytes of `buffer` that hold file data
  uint16_t position = 0;     // next raw byte in `buffer`
  uint8_t run_value = 0;     // value of the current run
  uint8_t repetitions = 0;   // repetitions of `run_value` still to deliver
  bool exhausted = false;    // the file had no more bytes (or could not be read)
};

// Empties the decoder: no valid bytes, position 0, run value 0, no repetitions.
void ResetRunDecoder(RunDecoder& decoder);

// Returns the next decoded byte of the image data read from `file`.
uint8_t NextPcxByte(platform::DosFile& file, RunDecoder& decoder);

// Decodes and drops `count` bytes.
void SkipPcxBytes(platform::DosFile& file, RunDecoder& decoder, uint64_t count);

}  // namespace miralux
