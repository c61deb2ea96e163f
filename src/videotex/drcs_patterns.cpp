#include "videotex/drcs_patterns.h"

#include <algorithm>
#include <cstring>

#include "videotex/videotex_codes.h"

namespace miralux {

namespace code = videotex_code;

namespace {

constexpr int kPatternBits = kPatternBytes * 8;  // 80
constexpr int kGroupBits = 6;
constexpr int kGroups = (kPatternBits + kGroupBits - 1) / kGroupBits;  // 14

}  // namespace

std::string PackPattern(const uint8_t pattern[kPatternBytes]) {
  std::string packed;
  for (int g = 0; g < kGroups; ++g) {
    uint8_t value = 0;
    for (int i = g * kGroupBits; i < (g + 1) * kGroupBits; ++i) {
      // Bits past the 80th are the zero padding of the last group.
      const int bit = i < kPatternBits ? (pattern[i / 8] >> (7 - i % 8)) & 1 : 0;
      value = static_cast<uint8_t>(value << 1 | bit);
    }
    packed.push_back(static_cast<char>(code::kPatternByteBase + value));
  }
  while (!packed.empty() && static_cast<uint8_t>(packed.back()) == code::kPatternByteBase) {
    packed.pop_back();
  }
  return packed;
}

void LoadGlyph(EncoderState& state, std::string& codes, GlyphSet set, uint8_t c) {
  if (c <= code::kSpace || c >= code::kDel) return;
  const int s = static_cast<int>(set);
  // Character j of the set has the code first + j + 0x20.
  const int index = c - code::kFirstDrcsCode - state.pattern_source.first[s];
  if (index < 0) return;  // below the set's range: the store has no pattern for it
  const uint8_t* wanted = state.pattern_source.store + s * kGlyphAreaBytes + index * kPatternBytes;
  uint8_t* held = GlyphPattern(*state.glyphs, set, c);

  const bool loaded = std::any_of(held, held + kPatternBytes, [](uint8_t b) { return b != 0; });
  if (loaded && std::memcmp(held, wanted, kPatternBytes) == 0) return;

  const bool is_g0 = set == GlyphSet::G0;
  if (!state.header_sent || state.header_is_g0 != is_g0) {
    codes += is_g0 ? code::kDrcsHeaderG0 : code::kDrcsHeaderG1;
    state.header_sent = true;
    state.header_is_g0 = is_g0;
  }
  // US 0x23 c 0x30, the packed pattern, US 0x5A 0x5A.
  codes.push_back(static_cast<char>(code::kUs));
  codes.push_back(static_cast<char>(code::kDrcsDefine));
  codes.push_back(static_cast<char>(c));
  codes.push_back(static_cast<char>(code::kDrcsCharacterStart));
  codes += PackPattern(wanted);
  codes += code::kDrcsEndLoading;
  std::memcpy(held, wanted, kPatternBytes);
}

}  // namespace miralux
