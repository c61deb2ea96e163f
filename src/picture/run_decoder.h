// The run-length decoder of PCX image data: raw bytes come from the file
// through a read buffer and leave as decoded bytes, one at a time, as whole
// spans (a run as one fill, a stretch of literal bytes straight out of the
// buffer), or 64 raw bytes at a time (see code_windows.h), each decoded byte
// turned through a table of 256 on its way out where the caller asks. Runs
// are not cut at line ends. Once the file is exhausted every further byte is 0.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "picture/code_windows.h"
#include "picture/pcx_format.h"
#include "platform/dos_file.h"

namespace miralux {

// Bytes read from the file at a time: four times the 8192 of the DOS
// original, which takes a quarter of the system calls for the same bytes in
// the same order.
inline constexpr uint32_t kRunBufferSize = 32768;

// Bytes after the buffer that may be read (never used) when stretches of
// literal bytes are copied as whole words.
inline constexpr std::size_t kRunBufferSlack = 128;

// A byte value for each byte value: the luminance of each colour index.
using ByteTranslation = std::array<uint8_t, 256>;

// Bytes after the decoded ones that the decoding of whole windows may write
// over (see DecodePcxBytes with room).
inline constexpr std::size_t kDecodeSlack = 64;

struct RunDecoder {
  std::array<uint8_t, kRunBufferSize + kRunBufferSlack> buffer{};  // raw bytes read from the file, then slack
  uint32_t valid = 0;        // bytes of `buffer` that hold file data
  uint32_t position = 0;     // next raw byte in `buffer`
  uint8_t run_value = 0;     // value of the current run (only used while repetitions are left)
  uint8_t repetitions = 0;   // repetitions of `run_value` still to deliver
  bool exhausted = false;    // the file had no more bytes (or could not be read)
};

// Empties the decoder: no valid bytes, position 0, run value 0, no repetitions.
void ResetRunDecoder(RunDecoder& decoder);

// Returns the next decoded byte of the image data read from `file`.
uint8_t NextPcxByte(platform::DosFile& file, RunDecoder& decoder);

// Decodes and drops `count` bytes.
void SkipPcxBytes(platform::DosFile& file, RunDecoder& decoder, uint64_t count);

// Decodes the next `count` bytes into `out`: the bytes `count` calls of
// NextPcxByte would give.
void DecodePcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count);

// The same, where `out` has room for `room` bytes (at least `count`): the
// bytes after the first `count` may be overwritten. With kDecodeSlack bytes
// of room to spare, the literal stretches and runs of whole 64-byte windows
// of raw data are stored as whole words.
void DecodePcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count,
                    std::size_t room);

// How whole windows are decoded: count by count; on x86 CPUs with SSSE3, a
// window whose runs are all of one or two bytes (as photographs have them)
// at once, eight bytes packed at a time; on those with AVX-512 VBMI2, such a
// window at once as one vector, each byte turned through the table there.
enum class WindowDecoding : uint8_t { kByCount, kShortRunsPacked, kShortRunsCompressed };

// Whether the CPU can decode windows kShortRunsPacked, and kShortRunsCompressed.
bool CanPackShortRuns();
bool CanCompressShortRuns();

// The fastest decoding the CPU has.
WindowDecoding FastestWindowDecoding();

// The same as DecodePcxBytes with room, each decoded byte written as its
// entry in `translation`, through the decoding of windows `decoding`. The
// bytes after the first `count` may be overwritten.
void DecodeTranslatedPcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count,
                              std::size_t room, const ByteTranslation& translation,
                              WindowDecoding decoding = FastestWindowDecoding());

// Decodes into `out` the codes of whole 64-byte windows of the buffer, as
// long as the byte after the window is in the buffer too (the value of a count on
// the window's last byte), and stops at `limit` bytes: a run cut there
// leaves its repetitions in the decoder. There must be no repetitions left,
// and `out` must have room for `limit` + kDecodeSlack bytes. Returns the
// number of bytes decoded; the decoder is left as after that many calls of
// NextPcxByte. With a `translation`, each decoded byte is written as its
// entry there. The first form takes the fastest decoding the CPU has.
std::size_t DecodeCodeWindows(RunDecoder& decoder, uint8_t* out, std::size_t limit, WindowDecoding decoding,
                              const ByteTranslation* translation = nullptr);
std::size_t DecodeCodeWindows(RunDecoder& decoder, uint8_t* out, std::size_t limit);

// True when every byte still to come is 0: no repetitions are left and the
// file has no more data (the buffer is refilled to find out).
bool PcxDataEnded(platform::DosFile& file, RunDecoder& decoder);

// Refills the used-up buffer from the file; false once the file has nothing
// more to give.
bool RefillRunBuffer(platform::DosFile& file, RunDecoder& decoder);

// The number of literal bytes (below 0xC0) at the start of `raw`, looking at
// `limit` bytes at most.
inline std::size_t LiteralSpan(const uint8_t* raw, std::size_t limit) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: bit 7 of each byte of `codes` is set where that
    // byte has both top bits set, a repeat count.
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    for (; n + 8 <= limit; n += 8) {
      uint64_t word = 0;
      std::memcpy(&word, raw + n, 8);
      const uint64_t codes = word & (word << 1) & kTopBits;
      if (codes != 0) return n + static_cast<std::size_t>(std::countr_zero(codes) / 8);
    }
  }
  while (n < limit && (raw[n] & kPcxRunFlag) != kPcxRunFlag) ++n;
  return n;
}

// Writes `n` bytes of `value` at `out`, where `end` bounds the room. Short
// runs, the most frequent, are one 16-byte store (the bytes after the run are
// written again by what follows it).
inline void FillBytes(uint8_t* out, const uint8_t* end, uint8_t value, uint64_t n) {
  if (n <= 16 && end - out >= 16) {
    const uint64_t word = value * uint64_t{0x0101010101010101};
    std::memcpy(out, &word, 8);
    std::memcpy(out + 8, &word, 8);
  } else {
    std::memset(out, value, static_cast<std::size_t>(n));
  }
}

// Decoded bytes stored through a table of 256 (the luminance of each colour
// index): a run as one lookup and one fill. Counts the bytes that came from
// runs.
struct TranslatingSink {
  uint8_t* out;
  const uint8_t* end;
  const uint8_t* table;
  std::size_t run_bytes = 0;
  void Put(uint8_t value) { *out++ = table[value]; }
  void Copy(const uint8_t* raw, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = table[raw[i]];
    out += n;
  }
  void Fill(uint8_t value, uint64_t n) {
    FillBytes(out, end, table[value], n);
    out += n;
    run_bytes += static_cast<std::size_t>(n);
  }
};

// Delivers the next `count` decoded bytes to `sink`: sink.Put(value) for one
// byte, sink.Fill(value, n) for n repetitions of one value (and for the zeros
// after the end of the file), sink.Copy(raw, n) for n literal bytes straight
// out of the buffer. The bytes, and the decoder's state afterwards, are those
// of `count` calls of NextPcxByte. The sink is taken and given back by
// value, so that its pointers stay in registers while bytes are stored.
template <typename Sink>
Sink DecodePcxSpans(platform::DosFile& file, RunDecoder& decoder, uint64_t count, Sink sink) {
  while (count > 0) {
    if (decoder.repetitions > 0) {
      const auto n = static_cast<uint8_t>(std::min<uint64_t>(decoder.repetitions, count));
      sink.Fill(decoder.run_value, n);
      decoder.repetitions = static_cast<uint8_t>(decoder.repetitions - n);
      count -= n;
      continue;
    }
    if (decoder.position >= decoder.valid && !RefillRunBuffer(file, decoder)) {
      sink.Fill(0, count);
      return sink;
    }
    // Every code before the buffer's last byte has its value in the buffer.
    const uint8_t* raw = decoder.buffer.data() + decoder.position;
    const uint8_t* const end = decoder.buffer.data() + decoder.valid;
    const uint8_t* const last = end - 1;
    uint8_t value = decoder.run_value;
    while (count > 0 && raw < last) {
      if ((*raw & kPcxRunFlag) != kPcxRunFlag) {  // literals, up to the next count
        const std::size_t n = LiteralSpan(raw, static_cast<std::size_t>(std::min<uint64_t>(last - raw, count)));
        sink.Copy(raw, n);
        raw += n;
        value = raw[-1];
        count -= n;
        if (count == 0 || raw == last) break;
      }
      const uint8_t length = *raw & kPcxRunCountMask;
      if (length == 0) {  // repeats nothing: dropped, the next byte is a new code
        ++raw;
        continue;
      }
      value = raw[1];
      raw += 2;
      if (length > count) {
        sink.Fill(value, count);
        decoder.repetitions = static_cast<uint8_t>(length - count);
        count = 0;
        break;
      }
      sink.Fill(value, length);
      count -= length;
    }
    decoder.run_value = value;
    decoder.position = static_cast<uint32_t>(raw - decoder.buffer.data());
    if (count > 0 && raw == last) {
      // The buffer's last byte: a code there takes its value from the next
      // refill, or from nowhere.
      sink.Put(NextPcxByte(file, decoder));
      --count;
    }
  }
  return sink;
}

}  // namespace miralux
