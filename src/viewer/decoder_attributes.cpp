#include "viewer/decoder_parts.h"

namespace miralux::viewer::decoding {

void SerialAttribute(MinitelTerminal& t, uint8_t code) {
  SerialAttributes& a = t.attributes;
  if (code >= kForegroundFirst && code < kForegroundFirst + 8) {
    a.foreground = static_cast<Colour>(code - kForegroundFirst);
  } else if (code >= kBackgroundFirst && code < kBackgroundFirst + 8) {
    // A zone attribute of text, serial for mosaics.
    if (t.mosaic) {
      t.zone_pending &= static_cast<uint8_t>(~kPendingBackground);
    } else if (!(t.zone_pending & kPendingBackground)) {
      t.background_before = a.background;
      t.zone_pending |= kPendingBackground;
    }
    a.background = static_cast<Colour>(code - kBackgroundFirst);
  } else if (code == kFlashing || code == kSteady) {
    a.flashing = code == kFlashing;
  } else if (code >= kSizeFirst && code <= kSizeLast) {
    // On a 1B selected in either set: mosaics show normal size, CAN heeds it.
    if (!t.mosaic || t.firmware_1b) a.size = static_cast<uint8_t>(code - kSizeFirst);
  } else if (code == kMask || code == kUnmask) {
    a.masked = code == kMask;
    t.zone_pending |= kPendingMasking;
  } else if (code == kLiningOff || code == kLiningOn) {
    a.lining = code == kLiningOn;
    if (!t.mosaic) t.zone_pending |= kPendingLining;
  } else if (code == kInverseOff || code == kInverseOn) {
    if (!t.mosaic) a.inverse = code == kInverseOn;
  } else if (code == 0x4A || code == 0x4B || code == 0x5E) {
    t.undrawn |= kUndrawnBackground;  // incrustation and transparent background: not drawn
  }
}

// The set a character code of the current mode comes from.
CharacterSet CurrentSet(const MinitelTerminal& t) {
  if (t.mosaic) return t.g1_drcs ? CharacterSet::kDrcsG1 : CharacterSet::kG1;
  return t.g0_drcs ? CharacterSet::kDrcsG0 : CharacterSet::kG0;
}

// The cell a character writes, with the attributes in force; a space
// (unless `may_delimit` is false) consumes the zone attributes waiting for
// their delimiter.
TerminalCell MakeCell(MinitelTerminal& t, const WrittenCharacter& c, uint8_t size, bool may_delimit) {
  const SerialAttributes& a = t.attributes;
  TerminalCell cell;
  cell.code = c.code;
  cell.accent = c.accent;
  cell.set = c.set;
  cell.foreground = a.foreground;
  cell.flashing = a.flashing;
  cell.size = size;
  const bool delimiter = may_delimit && c.code == kSpace && c.set != CharacterSet::kG2 && t.zone_pending != 0;
  if (delimiter) t.zone_pending = 0;
  if (IsMosaicSet(c.set)) {
    // Serial for mosaics: a background still waiting for a delimiter is
    // taken by the mosaic and no longer waits.
    cell.background = a.background;
    if (may_delimit && t.firmware_1b) t.zone_pending &= static_cast<uint8_t>(~kPendingBackground);
    cell.lining = a.lining;          // separated blocks
    if (delimiter) {
      cell.delimiter = true;
      cell.masked = a.masked;
    }
  } else {
    cell.inverse = a.inverse;
    if (delimiter) {
      cell.delimiter = true;
      cell.background = a.background;
      cell.lining = a.lining;
      cell.masked = a.masked;
    }
  }
  return cell;
}

}  // namespace miralux::viewer::decoding
