#include "videotex/attribute_planning.h"

#include "videotex/videotex_codes.h"

namespace miralux {

using namespace attr;
namespace code = videotex_code;

namespace {

constexpr uint16_t kShiftCost = 1;   // SO or SI
constexpr uint16_t kEscapeCost = 2;  // ESC and one byte

}  // namespace

CellPlan PlanAttributes(const EncoderState& state, uint8_t col, uint8_t row, uint8_t ch,
                        CellAttributes a, CellAttributes current) {
  const EncoderOptions& options = state.options;
  CellAttributes n = a;        // the cell as it will be
  CellAttributes c = current;  // the terminal as it will be
  CellAttributes p = col == 0 ? kBlankAttributes : CellAt(*state.model, col - 1, row).attributes;
  AttributeMask m = 0;
  uint16_t k = 0;
  auto mark = [&](AttributeMask g, uint16_t cost) {
    m |= g;
    k += cost;
  };

  // The terminal has no double height in rows 0 and 1. (Also after a mosaic:
  // a text cell there never gets the double-height code.)
  if (IsText(n) && row < 2) {
    n = ClearBits(n, kDoubleHeight);
    c = ClearBits(c, kDoubleHeight);
  }

  // Step 1: the character set.
  if (IsText(c) && IsText(n)) {
    if (options.OST && !Has(n, kSize | kInverse) && Has(c, kSize | kInverse)) {
      mark(group::kSet, kShiftCost);  // SI resent resets size and inverse
      c = ClearBits(c, kSize | kInverse);
    }
  } else if (IsMosaic(c) != IsMosaic(n)) {
    mark(group::kSet, kShiftCost);  // SO and SI reset size, inverse and lining
    c = ClearBits(c, kSize | kInverse | kLining);
  } else if (options.OSG && Has(c, kLining) && !Has(n, kLining)) {
    mark(group::kSet, kShiftCost);  // SO resent switches separated mosaics off
    c = ClearBits(c, kLining);
  }

  if (IsText(n)) {
    // Step 2: a text cell.
    if (!Same(c, n, kSize)) mark(group::kSize, kEscapeCost);
    if (!Same(c, n, kInverse)) mark(group::kInverse, kEscapeCost);
    c = TakeBits(c, n, kSize | kInverse | kMosaic);
    if (IsMosaic(p)) p = ClearBits(p, kLining);  // separated blocks are no underline

    if (ch == code::kSpace) {
      if (!Has(n, kDelimiter) && Same(n, p, kZoneBits)) {
        // The space continues the zone: nothing is sent for it.
      } else {
        // The space becomes a delimiter and sets the zone attributes.
        bool any = false;
        for (AttributeMask g : {group::kBackground, group::kLining, group::kMasking}) {
          if (!Same(c, n, g)) {
            mark(g, kEscapeCost);
            any = true;
          }
        }
        // Resending the masking state is what makes the space a delimiter.
        if (!any) mark(group::kMasking, kEscapeCost);
        n = SetBits(n, kDelimiter);
        c = TakeBits(c, n, kZoneBits);
      }
    } else {
      n = ClearBits(TakeBits(n, p, kZoneBits), kDelimiter);  // the character shows its zone
    }

    // Foreground and flashing matter unless the space shows only its background.
    const bool shows_foreground = ch != code::kSpace ||
                                  (Has(n, kLining) && !Has(n, kDelimiter)) || Has(n, kInverse);
    if (shows_foreground) {
      if (!Same(c, n, kForeground)) mark(group::kForeground, kEscapeCost);
      if (!Same(c, n, kSteady)) mark(group::kFlashing, kEscapeCost);
      c = TakeBits(c, n, kForeground | kSteady);
    } else {
      n = TakeBits(n, c, kForeground | kSteady);
    }
  } else {
    // Step 3: a mosaic cell.
    if (Foreground(n) == Background(n)) ch = code::kSpace;  // shows only the background
    n = ClearBits(n, kSize | kInverse);
    if (!Same(c, n, kBackground)) mark(group::kBackground, kEscapeCost);
    if (ch == code::kSpace) {
      n = TakeBits(n, c, kForeground | kSteady | kLining);  // they do not show
    } else {
      if (!Same(c, n, kForeground)) mark(group::kForeground, kEscapeCost);
      if (!Same(c, n, kSteady)) mark(group::kFlashing, kEscapeCost);
      if (!Same(c, n, kLining)) mark(group::kLining, kEscapeCost);
      c = TakeBits(c, n, kForeground | kSteady | kLining);
    }
    c = TakeBits(ClearBits(c, kSize | kInverse), n, kMosaic | kBackground);
    if (ch == code::kSpace) {
      if (!(!Has(n, kDelimiter) && Same(n, p, kMasked))) {
        mark(group::kMasking, kEscapeCost);
        n = SetBits(n, kDelimiter);
        c = TakeBits(c, n, kMasked);
      }
    } else {
      n = ClearBits(TakeBits(n, p, kMasked), kDelimiter);
    }
  }

  // Step 4: the result.
  CellPlan plan;
  plan.col = col;
  plan.row = row;
  plan.ch = ch;
  plan.attributes = n;
  plan.kind = PositionKind::Relative;
  plan.mask = m;
  plan.attribute_cost = k;
  plan.total_cost = 0;
  plan.new_current = TakeBits(c, n, kDrcs);
  return plan;
}

void EmitAttributes(std::string& codes, AttributeMask mask, CellAttributes a) {
  auto marked = [mask](AttributeMask g) { return (mask & g) == g; };
  auto esc = [&codes](uint8_t byte) {
    codes.push_back(static_cast<char>(code::kEsc));
    codes.push_back(static_cast<char>(byte));
  };
  if (marked(group::kSet)) codes.push_back(static_cast<char>(IsMosaic(a) ? code::kSo : code::kSi));
  if (marked(group::kMasking)) esc(Has(a, kMasked) ? code::kEscMask : code::kEscUnmask);
  if (marked(group::kBackground)) esc(code::kBackgroundCode[Background(a)]);
  if (marked(group::kLining)) esc(Has(a, kLining) ? code::kEscLiningOn : code::kEscLiningOff);
  if (marked(group::kForeground)) esc(code::kForegroundCode[Foreground(a)]);
  if (marked(group::kFlashing)) esc(Has(a, kSteady) ? code::kEscSteady : code::kEscFlashing);
  if (marked(group::kSize)) esc(static_cast<uint8_t>(code::kEscNormalSize + SizeOf(a)));
  if (marked(group::kInverse)) esc(Has(a, kInverse) ? code::kEscInverseOn : code::kEscInverseOff);
}

}  // namespace miralux
