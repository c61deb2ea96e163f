// The plan for writing one cell: what the cell will hold, which attribute
// codes it needs and what they cost, how the cursor gets there and what the
// whole costs in bytes. Attribute planning fills the first part, cursor
// positioning the kind, the moves and the total.
#pragma once

#include <cstdint>

#include "videotex/cell_attributes.h"

namespace miralux {

// Relative cursor moves. A count n > 0 is n single-step codes, a count -n
// one CSI sequence moving n positions. At most one of left/right and one of
// down/up is non-zero.
struct CursorMoves {
  int8_t left = 0;     // BS, or CSI n D
  int8_t right = 0;    // HT, or CSI n C
  int8_t down = 0;     // LF, or CSI n B
  int8_t up = 0;       // VT, or CSI n A
  uint16_t cost = 0;   // bytes of all moves

  friend bool operator==(const CursorMoves&, const CursorMoves&) = default;
};

// The prefix sent before the moves, and whether it resets the attributes.
enum class PositionKind : uint8_t {
  Relative = 0,         // none                           attributes kept
  CarriageReturn = 1,   // CR: column 0 of the same row    kept
  RecordSeparator = 2,  // RS: row 1, column 0             reset
  UnitSeparator = 3,    // US 0x40+row 0x41+col            reset
  CsiAbsolute = 4,      // ESC [ row ; col+1 H             kept
  CsiHome = 5,          // ESC [ H: row 1, column 0        kept
  StatusRow = 6,        // US 0x40 0x41+col                reset, standard G0 and G1
};

constexpr bool ResetsAttributes(PositionKind kind) {
  return kind == PositionKind::RecordSeparator || kind == PositionKind::UnitSeparator ||
         kind == PositionKind::StatusRow;
}

// The attribute groups whose codes must be sent, in the bit layout of
// CellAttributes: a group is marked by all its bits.
using AttributeMask = uint16_t;
namespace group {
inline constexpr AttributeMask kSet = attr::kMosaic;              // SO / SI
inline constexpr AttributeMask kMasking = attr::kMasked;          // ESC 0x58 / 0x5F
inline constexpr AttributeMask kBackground = attr::kBackground;   // ESC 0x50..0x57
inline constexpr AttributeMask kLining = attr::kLining;           // ESC 0x5A / 0x59
inline constexpr AttributeMask kForeground = attr::kForeground;   // ESC 0x40..0x47
inline constexpr AttributeMask kFlashing = attr::kSteady;         // ESC 0x49 / 0x48
inline constexpr AttributeMask kSize = attr::kSize;               // ESC 0x4C..0x4F
inline constexpr AttributeMask kInverse = attr::kInverse;         // ESC 0x5D / 0x5C
}  // namespace group

struct CellPlan {
  uint8_t col = 0;                  // position of the cell
  uint8_t row = 0;
  uint8_t ch = 0;                   // character to write (may differ from the one asked for)
  CellAttributes attributes = 0;    // attributes the cell will have in the model
  PositionKind kind = PositionKind::Relative;
  CursorMoves moves;                // relative moves after the kind's prefix
  AttributeMask mask = 0;           // attribute groups whose codes must be sent
  uint16_t attribute_cost = 0;      // bytes of those codes
  uint16_t total_cost = 0;          // positioning bytes plus attribute cost
  CellAttributes new_current = 0;   // terminal attributes after the cell is written
};

}  // namespace miralux
