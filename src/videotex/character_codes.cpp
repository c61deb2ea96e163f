#include "videotex/character_codes.h"

#include "videotex/drcs_patterns.h"
#include "videotex/text_to_videotex.h"
#include "videotex/videotex_codes.h"

namespace miralux {

namespace code = videotex_code;
using namespace attr;

namespace {

// G2 diacritics that the terminal combines with the following G0 letter.
bool IsCombiningDiacritic(uint8_t g2) {
  return g2 == code::kG2Grave || g2 == code::kG2Acute || g2 == code::kG2Circumflex ||
         g2 == code::kG2Diaeresis || g2 == code::kG2Cedilla;
}

}  // namespace

void SwitchDesignation(std::string& codes, bool& standard_designated,
                       std::string_view standard_sequence, std::string_view drcs_sequence,
                       CellAttributes a) {
  const bool want_standard = !Has(a, kDrcs);
  if (want_standard == standard_designated) return;
  codes += standard_designated ? drcs_sequence : standard_sequence;
  standard_designated = !standard_designated;
}

CharacterBytes CharacterCodes(EncoderState& state, uint8_t ch, CellAttributes a) {
  CharacterBytes out;
  const bool load = Has(a, kDrcs) && state.pattern_source.store != nullptr;
  if (IsMosaic(a)) {
    SwitchDesignation(out.prefix, state.g1_standard, code::kDesignateG1Standard,
                      code::kDesignateG1Drcs, a);
    if (load) LoadGlyph(state, out.prefix, GlyphSet::G1, ch);
    out.bytes.push_back(static_cast<char>(ch));
    return out;
  }
  out.bytes = TranslateChar(ch);
  if (out.bytes.empty()) out.bytes.push_back(static_cast<char>(code::kSpace));
  const uint8_t first = static_cast<uint8_t>(out.bytes[0]);
  if (first >= code::kSpace) {  // a G0 character
    SwitchDesignation(out.prefix, state.g0_standard, code::kDesignateG0Standard,
                      code::kDesignateG0Drcs, a);
    if (load) LoadGlyph(state, out.prefix, GlyphSet::G0, first);
  } else if (first == code::kSs2 && out.bytes.size() >= 2 &&
             IsCombiningDiacritic(static_cast<uint8_t>(out.bytes[1]))) {
    // The accent combines with a G0 letter, so G0 must be the right set;
    // other G2 characters need no designation.
    SwitchDesignation(out.prefix, state.g0_standard, code::kDesignateG0Standard,
                      code::kDesignateG0Drcs, a);
  }
  return out;
}

}  // namespace miralux
