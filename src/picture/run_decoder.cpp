#include "picture/run_decoder.h"

#include <algorithm>

#include "picture/pcx_format.h"

namespace miralux {
namespace {

// Takes the next raw byte, refilling the buffer when it is used up; false
// once the file has nothing more to give.
bool NextRawByte(platform::DosFile& file, RunDecoder& decoder, uint8_t& byte) {
  if (decoder.position >= decoder.valid) {
    if (decoder.exhausted) return false;
    const int64_t count = platform::ReadFile(file, decoder.buffer.data(), decoder.buffer.size());
    decoder.position = 0;
    decoder.valid = count > 0 ? static_cast<uint16_t>(count) : 0;
    if (decoder.valid == 0) {
      decoder.exhausted = true;
      return false;
    }
  }
  byte = decoder.buffer[decoder.position++];
  return true;
}

}  // namespace

void ResetRunDecoder(RunDecoder& decoder) {
  decoder.valid = 0;
  decoder.position = 0;
  decoder.run_value = 0;
  decoder.repetitions = 0;
  decoder.exhausted = false;
}

uint8_t NextPcxByte(platform::DosFile& file, RunDecoder& decoder) {
  if (decoder.repetitions > 0) {
    --decoder.repetitions;
    return decoder.run_value;
  }
  uint8_t code = 0;
  for (;;) {
    if (!NextRawByte(file, decoder, code)) return 0;
    if ((code & kPcxRunFlag) != kPcxRunFlag) {
      decoder.run_value = code;  // a literal
      return code;
    }
    const uint8_t count = code & kPcxRunCountMask;
    if (count > 0) break;
    // A count of 0 repeats nothing: the byte is dropped and the next one is a new code.
  }
  uint8_t value = 0;
  if (!NextRawByte(file, decoder, value)) return 0;
  decoder.run_value = value;
  decoder.repetitions = static_cast<uint8_t>((code & kPcxRunCountMask) - 1);
  return value;
}

void SkipPcxBytes(platform::DosFile& file, RunDecoder& decoder, uint64_t count) {
  while (count > 0) {
    if (decoder.repetitions > 0) {
      const uint8_t taken = static_cast<uint8_t>(std::min<uint64_t>(decoder.repetitions, count));
      decoder.repetitions = static_cast<uint8_t>(decoder.repetitions - taken);
      count -= taken;
      continue;
    }
    NextPcxByte(file, decoder);
    --count;
    if (decoder.exhausted && decoder.repetitions == 0) return;  // nothing left but zeros
  }
}

}  // namespace miralux
