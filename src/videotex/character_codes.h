// The bytes that send one character: a prefix that designates the wanted
// character set (standard or DRCS, as G0 or G1) and loads a DRCS pattern on
// the fly when needed, and the character's own bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "videotex/cell_attributes.h"
#include "videotex/encoder_state.h"

namespace miralux {

struct CharacterBytes {
  std::string prefix;  // designation and definition codes, sent once before the character
  std::string bytes;   // the character itself (1 to 3 bytes)
};

// For a mosaic cell: G1 designation, the DRCS pattern when a pattern source
// is attached, the byte ch. For a text cell: the translation of the PC
// character ch (a space when it has none), with G0 designation for a G0
// character or a G2 diacritic that combines with a letter. Changes the
// designation flags and the terminal's patterns as the prefix says.
CharacterBytes CharacterCodes(EncoderState& state, uint8_t ch, CellAttributes a);

// The standard set is wanted when a's DRCS bit is off; when that differs from
// the flag, appends the sequence that designates the wanted set and inverts
// the flag.
void SwitchDesignation(std::string& codes, bool& standard_designated,
                       std::string_view standard_sequence, std::string_view drcs_sequence,
                       CellAttributes a);

}  // namespace miralux
