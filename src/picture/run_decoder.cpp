#include "picture/run_decoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "picture/code_windows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace miralux {
namespace {

// Takes the next raw byte, refilling the buffer when it is used up; false
// once the file has nothing more to give.
bool NextRawByte(platform::DosFile& file, RunDecoder& decoder, uint8_t& byte) {
  if (decoder.position >= decoder.valid && !RefillRunBuffer(file, decoder)) return false;
  byte = decoder.buffer[decoder.position++];
  return true;
}

struct BytesSink {
  uint8_t* out;
  const uint8_t* end;
  void Put(uint8_t value) { *out++ = value; }
  void Copy(const uint8_t* raw, std::size_t n) {
    if (n <= 8 && end - out >= 8) {  // the raw buffer has slack after it
      std::memcpy(out, raw, 8);
    } else {
      std::memcpy(out, raw, n);
    }
    out += n;
  }
  void Fill(uint8_t value, uint64_t n) {
    FillBytes(out, end, value, n);
    out += n;
  }
};

// `n` (at most 63) bytes of `value`: 8 bytes at once, 64 for a longer run.
inline void FillRun(uint8_t* out, uint8_t value, unsigned n) {
  const uint64_t word = value * uint64_t{0x0101010101010101};
  std::memcpy(out, &word, 8);
  if (n > 8) std::memset(out, value, 64);
}

// How a window's literal stretches and runs are stored: as they are.
struct PlainBytes {
  // `n` literal bytes of a window (at most 64): 32 bytes at once, and 32
  // more for a longer stretch; `out` has kDecodeSlack bytes of room after
  // the `n` and `raw` the slack of the raw bytes.
  static void CopyLiterals(uint8_t* out, const uint8_t* raw, std::size_t n) {
    std::memcpy(out, raw, 32);
    if (n > 32) std::memcpy(out + 32, raw + 32, 32);
  }
  static void Fill(uint8_t* out, uint8_t value, unsigned n) { FillRun(out, value, n); }
};

// Decodes the window at `raw` (its first byte a code) count by count into
// `out`, storing through `store` (PlainBytes, or a translation). Stops
// before a literal stretch or run that would take more than `left` bytes,
// `next` then being that stretch's first byte, and returns false; with
// kUnchecked, `left` must hold whatever the window can give. On true `next`
// is the first byte after the window's last literal or run.
template <bool kUnchecked, typename Store>
[[gnu::always_inline]] inline bool DecodeWindowByCount(const uint8_t* raw, uint64_t counts, uint8_t*& out,
                                                       std::size_t& left, std::size_t& next, const Store& store) {
  next = 0;
  while (counts != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(counts));
    counts &= counts - 1;
    const std::size_t literals = at - next;
    const unsigned length = raw[at] & kPcxRunCountMask;
    if (!kUnchecked && literals + length > left) return false;
    store.CopyLiterals(out, raw + next, literals);
    out += literals;
    store.Fill(out, raw[at + 1], length);  // a count of 0 fills nothing
    out += length;
    left -= literals + length;
    next = at + 1 + (length != 0);
  }
  if (next < kCodeWindow) {  // literals up to the end of the window
    const std::size_t literals = kCodeWindow - next;
    if (!kUnchecked && literals > left) return false;
    store.CopyLiterals(out, raw + next, literals);
    out += literals;
    left -= literals;
    next = kCodeWindow;
  }
  return true;
}

#if defined(__x86_64__) || defined(__i386__)
#define MIRALUX_PACKED_WINDOWS 1

// The byte positions of each set bit of an 8-bit mask, lowest first, for
// packing the bytes a mask keeps to the front of eight.
constexpr std::array<uint64_t, 256> MakePackTable() {
  std::array<uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (mask >> bit & 1u) table[mask] |= uint64_t{bit} << (8 * kept++);
    }
  }
  return table;
}
constexpr std::array<uint64_t, 256> kPackTable = MakePackTable();

// Bits set in each byte value.
constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned bit = 0; bit < 8; ++bit) table[value] = static_cast<uint8_t>(table[value] + (value >> bit & 1u));
  }
  return table;
}
constexpr std::array<uint8_t, 256> kBitCounts = MakeBitCounts();

// 0xFF in byte i of the result where bit i of `bits` is set.
[[gnu::target("ssse3")]] inline __m128i ByteMaskOf(unsigned bits) {
  const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                                          _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  const __m128i each = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  return _mm_cmpeq_epi8(_mm_and_si128(spread, each), each);
}

// Finds the counts of the window at `raw` (its first byte a code) into
// `counts` and decodes the window at once when every count in it is 0, 1 or
// 2; returns false (nothing written) when it holds a longer run. Each raw
// byte then gives at most one decoded byte: a literal or a run's value
// itself, a count of 2 one more copy of its value (the byte after it), a
// count of 1 or 0 nothing. So the counts of 2 are replaced by the byte after
// them and the other counts dropped, and the bytes kept are packed together
// eight at a time. `out` needs room for 72 bytes.
[[gnu::target("ssse3")]] inline bool DecodeShortRunWindow(const uint8_t* raw, uint64_t& counts, uint8_t*& out,
                                                   std::size_t& next) {
  const __m128i zero = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i two = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i three = _mm_set1_epi8(static_cast<char>(0xC3));
  __m128i bytes[kCodeWindow / 16];
  CodeMasks masks;
  uint64_t longer = 0;  // 0xC3 or more
  uint64_t twos = 0;    // 0xC2
  const auto bits = [](__m128i byte_mask, unsigned k) {
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(byte_mask))} << (16 * k);
  };
  for (unsigned k = 0; k < kCodeWindow / 16; ++k) {
    bytes[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 16 * k));
    masks.flagged |= bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes[k], zero), bytes[k]), k);
    masks.zero_counts |= bits(_mm_cmpeq_epi8(bytes[k], zero), k);
    longer |= bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes[k], three), bytes[k]), k);
    twos |= bits(_mm_cmpeq_epi8(bytes[k], two), k);
  }
  counts = WindowCounts(masks);
  if ((counts & longer) != 0) return false;
  const uint64_t doubled = counts & twos;
  const uint64_t kept = ~(counts & ~twos);
  const __m128i high_half = _mm_set1_epi8(8);
  for (unsigned k = 0; k < kCodeWindow / 16; ++k) {
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 16 * k + 1));
    const __m128i replace = ByteMaskOf(static_cast<unsigned>(doubled >> (16 * k)) & 0xFFFF);
    const __m128i decoded = _mm_or_si128(_mm_and_si128(replace, after), _mm_andnot_si128(replace, bytes[k]));
    const auto low = static_cast<unsigned>(kept >> (16 * k)) & 0xFF;
    const auto high = static_cast<unsigned>(kept >> (16 * k + 8)) & 0xFF;
    const __m128i low_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackTable[low]));
    const __m128i high_order = _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackTable[high])), high_half);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(decoded, low_order));
    out += kBitCounts[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(decoded, high_order));
    out += kBitCounts[high];
  }
  next = kCodeWindow;
  if ((counts & ~masks.zero_counts) >> 63 != 0) {  // a count on the last byte: its value follows the window
    *out++ = raw[kCodeWindow];
    next = kCodeWindow + 1;
  }
  return true;
}
#endif

#if defined(MIRALUX_PACKED_WINDOWS)
#define MIRALUX_COMPRESSED_WINDOWS 1
#define MIRALUX_AVX512 "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"

// The 256 entries of a translation in four vector registers of 64.
struct VectorTable {
  __m512i quarter[4];
};

[[gnu::target(MIRALUX_AVX512)]] inline VectorTable LoadVectorTable(const ByteTranslation& translation) {
  VectorTable table;
  for (unsigned k = 0; k < 4; ++k) table.quarter[k] = _mm512_loadu_si512(translation.data() + 64 * k);
  return table;
}

// Each byte of `indices` as its entry of the table: two lookups among 128
// entries (the low seven bits choose one of two registers' bytes), and bit 7
// says which of the two.
[[gnu::target(MIRALUX_AVX512)]] inline __m512i Translate(__m512i indices, const VectorTable& table) {
  const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], indices, table.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(table.quarter[2], indices, table.quarter[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// A window's literal stretches and runs stored through a translation: a
// stretch as one vector of 64 translated bytes, a run as the fill of its
// value's entry.
struct TranslatedBytes {
  VectorTable table;
  const uint8_t* entries;
  [[gnu::target(MIRALUX_AVX512)]] void CopyLiterals(uint8_t* out, const uint8_t* raw, std::size_t) const {
    _mm512_storeu_si512(out, Translate(_mm512_loadu_si512(raw), table));
  }
  void Fill(uint8_t* out, uint8_t value, unsigned n) const { FillRun(out, entries[value], n); }
};

// The same decoding of a window of short runs as DecodeShortRunWindow, the
// whole window as one vector: the masks compared at once, the counts of 2
// replaced by the byte after them, each byte translated where a table is
// given (the table of `store`), and the bytes kept compressed together.
// `out` needs room for 65 bytes.
template <typename Store>
[[gnu::target(MIRALUX_AVX512)]] [[gnu::always_inline]] inline bool DecodeCompressedWindow(
    const uint8_t* raw, uint64_t& counts, uint8_t*& out, std::size_t& next, const Store& store) {
  const __m512i bytes = _mm512_loadu_si512(raw);
  CodeMasks masks;
  masks.flagged = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC0)));
  masks.zero_counts = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC0)));
  const uint64_t longer = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC3)));
  counts = WindowCounts(masks);
  if ((counts & longer) != 0) return false;
  const uint64_t twos = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC2)));
  const uint64_t doubled = counts & twos;
  const uint64_t kept = ~(counts & ~twos);
  __m512i decoded = _mm512_mask_blend_epi8(doubled, bytes, _mm512_loadu_si512(raw + 1));
  uint8_t last_value = raw[kCodeWindow];
  if constexpr (!std::is_same_v<Store, PlainBytes>) {
    decoded = Translate(decoded, store.table);
    last_value = store.entries[last_value];
  }
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, decoded));
  out += std::popcount(kept);
  next = kCodeWindow;
  if ((counts & ~masks.zero_counts) >> 63 != 0) {  // a count on the last byte: its value follows the window
    *out++ = last_value;
    next = kCodeWindow + 1;
  }
  return true;
}
#endif

// Decoded bytes of the plain decoder between windows, at most.
constexpr std::size_t kPlainStep = 128;

struct DropSink {
  void Put(uint8_t) {}
  void Copy(const uint8_t*, std::size_t) {}
  void Fill(uint8_t, uint64_t) {}
};

}  // namespace

bool RefillRunBuffer(platform::DosFile& file, RunDecoder& decoder) {
  if (decoder.exhausted) return false;
  const int64_t count = platform::ReadFile(file, decoder.buffer.data(), kRunBufferSize);
  decoder.position = 0;
  decoder.valid = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (decoder.valid == 0) decoder.exhausted = true;
  return !decoder.exhausted;
}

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
  DecodePcxSpans(file, decoder, count, DropSink{});
}

void DecodePcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count) {
  DecodePcxBytes(file, decoder, out, count, count);
}

namespace {

// The decoding of DecodePcxBytes with room, each byte through `translation`
// when there is one, whole windows decoded `decoding`.
void DecodeBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count, std::size_t room,
                 const ByteTranslation* translation, WindowDecoding decoding) {
  const uint8_t* const table = translation != nullptr ? translation->data() : nullptr;
  while (count > 0) {
    if (decoder.repetitions > 0) {  // the rest of a run
      const auto n = static_cast<uint8_t>(std::min<std::size_t>(decoder.repetitions, count));
      std::memset(out, table != nullptr ? table[decoder.run_value] : decoder.run_value, n);
      decoder.repetitions = static_cast<uint8_t>(decoder.repetitions - n);
      out += n;
      count -= n;
      room -= n;
      continue;
    }
    if (room >= kDecodeSlack) {
      const std::size_t n = DecodeCodeWindows(decoder, out, std::min(count, room - kDecodeSlack), decoding, translation);
      out += n;
      count -= n;
      room -= n;
      if (count == 0) break;
    }
    // What the windows leave: a run or a literal stretch that goes past the
    // count or the room, the last bytes of the buffer and the refill, the zeros after
    // the end of the file.
    const std::size_t n = decoder.exhausted ? count : std::min(count, kPlainStep);
    if (table != nullptr) {
      DecodePcxSpans(file, decoder, n, TranslatingSink{out, out + n, table});
    } else {
      DecodePcxSpans(file, decoder, n, BytesSink{out, out + n});
    }
    out += n;
    count -= n;
    room -= n;
  }
}

}  // namespace

void DecodePcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count,
                    std::size_t room) {
  DecodeBytes(file, decoder, out, count, room, nullptr, FastestWindowDecoding());
}

void DecodeTranslatedPcxBytes(platform::DosFile& file, RunDecoder& decoder, uint8_t* out, std::size_t count,
                              std::size_t room, const ByteTranslation& translation, WindowDecoding decoding) {
  DecodeBytes(file, decoder, out, count, room, &translation, decoding);
}

bool CanPackShortRuns() {
#if defined(MIRALUX_PACKED_WINDOWS)
  static const bool kHasSsse3 = __builtin_cpu_supports("ssse3");
  return kHasSsse3;
#else
  return false;
#endif
}

bool CanCompressShortRuns() {
#if defined(MIRALUX_COMPRESSED_WINDOWS)
  static const bool kHasVbmi2 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                                __builtin_cpu_supports("popcnt");
  return kHasVbmi2;
#else
  return false;
#endif
}

WindowDecoding FastestWindowDecoding() {
  if (CanCompressShortRuns()) return WindowDecoding::kShortRunsCompressed;
  return CanPackShortRuns() ? WindowDecoding::kShortRunsPacked : WindowDecoding::kByCount;
}

std::size_t DecodeCodeWindows(RunDecoder& decoder, uint8_t* out, std::size_t limit) {
  return DecodeCodeWindows(decoder, out, limit, FastestWindowDecoding());
}

namespace {

// How DecodeWindows decodes a window: count by count, storing through
// `store`, after trying the decoding of a window of short runs at once where
// kShortRuns is set.
struct ByCountWindows {
  static constexpr bool kShortRuns = false;
  PlainBytes store;
  bool DecodeShortRuns(const uint8_t*, uint64_t&, uint8_t*&, std::size_t&) const { return false; }
};

#if defined(MIRALUX_PACKED_WINDOWS)
struct PackedWindows {
  static constexpr bool kShortRuns = true;
  PlainBytes store;
  [[gnu::target("ssse3")]] bool DecodeShortRuns(const uint8_t* raw, uint64_t& counts,
                                                                        uint8_t*& out, std::size_t& next) const {
    return DecodeShortRunWindow(raw, counts, out, next);
  }
};

template <typename Store>
struct CompressedWindows {
  static constexpr bool kShortRuns = true;
  Store store;
  [[gnu::target(MIRALUX_AVX512)]] bool DecodeShortRuns(const uint8_t* raw, uint64_t& counts,
                                                                               uint8_t*& out,
                                                                               std::size_t& next) const {
    return DecodeCompressedWindow(raw, counts, out, next, store);
  }
};
#endif

// The window loop of DecodeCodeWindows, one window at a time through
// `windows` (inlined into functions compiled for the instructions each way
// needs). The run value is left alone: it only counts while repetitions are
// left, and no window leaves any.
template <typename Windows>
[[gnu::always_inline]] inline std::size_t DecodeWindows(RunDecoder& decoder, uint8_t* const out_begin,
                                                        std::size_t limit, const Windows& windows) {
  // The most a window gives: 64 runs of 63.
  constexpr std::size_t kMostOfWindow = kCodeWindow * kPcxRunCountMask;
  // The most a window of short runs gives: a byte for each, and the value
  // of a count on its last byte.
  constexpr std::size_t kMostOfShortRuns = kCodeWindow + 1;
  const uint8_t* const buffer = decoder.buffer.data();
  const uint8_t* raw = buffer + decoder.position;
  const uint8_t* const raw_end = buffer + decoder.valid;
  uint8_t* out = out_begin;
  std::size_t left = limit;
  std::size_t next = 0;
  // A count on the window's last byte takes its value from the byte after it.
  while (raw < raw_end && static_cast<std::size_t>(raw_end - raw) > kCodeWindow) {
    uint64_t counts = 0;
    if (Windows::kShortRuns && left >= kMostOfShortRuns) {
      uint8_t* const before = out;
      if (windows.DecodeShortRuns(raw, counts, out, next)) {
        left -= static_cast<std::size_t>(out - before);
        raw += next;
        next = 0;
        continue;
      }
    } else {
      counts = WindowCounts(FindCodes(raw));
    }
    if (left >= kMostOfWindow) {
      DecodeWindowByCount<true>(raw, counts, out, left, next, windows.store);
    } else if (!DecodeWindowByCount<false>(raw, counts, out, left, next, windows.store)) {
      break;
    }
    raw += next;
    next = 0;
  }
  decoder.position = static_cast<uint32_t>(raw + next - buffer);
  return static_cast<std::size_t>(out - out_begin);
}

#if defined(MIRALUX_PACKED_WINDOWS)
[[gnu::target("ssse3")]] std::size_t DecodeWindowsPacked(RunDecoder& decoder, uint8_t* out, std::size_t limit) {
  return DecodeWindows(decoder, out, limit, PackedWindows{});
}

[[gnu::target(MIRALUX_AVX512)]] std::size_t DecodeWindowsCompressed(RunDecoder& decoder, uint8_t* out,
                                                                    std::size_t limit,
                                                                    const ByteTranslation* translation) {
  if (translation == nullptr) return DecodeWindows(decoder, out, limit, CompressedWindows<PlainBytes>{});
  return DecodeWindows(decoder, out, limit,
                       CompressedWindows<TranslatedBytes>{{LoadVectorTable(*translation), translation->data()}});
}
#endif

}  // namespace

std::size_t DecodeCodeWindows(RunDecoder& decoder, uint8_t* const out_begin, std::size_t limit,
                              WindowDecoding decoding, const ByteTranslation* translation) {
  std::size_t n = 0;
#if defined(MIRALUX_PACKED_WINDOWS)
  if (decoding == WindowDecoding::kShortRunsCompressed && CanCompressShortRuns()) {
    return DecodeWindowsCompressed(decoder, out_begin, limit, translation);
  }
  if (decoding != WindowDecoding::kByCount && CanPackShortRuns()) {
    n = DecodeWindowsPacked(decoder, out_begin, limit);
  } else {
    n = DecodeWindows(decoder, out_begin, limit, ByCountWindows{});
  }
#else
  (void)decoding;
  n = DecodeWindows(decoder, out_begin, limit, ByCountWindows{});
#endif
  if (translation != nullptr) {
    for (std::size_t i = 0; i < n; ++i) out_begin[i] = (*translation)[out_begin[i]];
  }
  return n;
}

bool PcxDataEnded(platform::DosFile& file, RunDecoder& decoder) {
  if (decoder.repetitions > 0) return false;
  return decoder.position >= decoder.valid && !RefillRunBuffer(file, decoder);
}

}  // namespace miralux
