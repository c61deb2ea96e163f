#include "drcs/cell_writing.h"

#include <cassert>

#include "drcs/glyph_tables.h"
#include "videotex/encoder.h"
#include "videotex/videotex_codes.h"

namespace miralux {
namespace {

using namespace attr;

constexpr uint8_t kNothingToWrite = 0;
constexpr uint8_t kStandardCodeOffset = 0x1F;  // glyph index + 1 -> code 0x20 + index
constexpr uint8_t kDrcsCodeOffset = 0x20;      // code 0x20 + first + j

// A blank cell that costs nothing with OV: unlit pixels are black and the
// cell is not drawn in inverse video (a mosaic space is never inverse).
bool BlankNeedsNothing(const Settings& settings, CellAttributes a) {
  return settings.OV != 0 && settings.CF == kBlack && (Has(a, kMosaic) || !Has(a, kInverse));
}

void CountStandard(DrcsState& state) { ++state.stats.standard_count; }

// A cell in greys: a set 1 character in its two greys (the inverse bit of
// the choice was taken into the greys when they were fitted to the shape),
// a set 0 character in its foreground on the zone's background, or a
// uniform cell as the full block in its grey as foreground, or as the
// space on its grey, which with OV costs nothing where the screen is black
// anyway.
CellWrite ResolveGreyCellWrite(const Settings& settings, DrcsState& state) {
  const CellChoice& choice = state.choice;
  const GreyPair greys = state.grey_colours;
  CellWrite out;
  out.word = static_cast<CellAttributes>(kMosaic | kDrcs | kSteady | greys.background << kBackgroundShift |
                                         greys.foreground << kForegroundShift);
  if (choice.kind == ChoiceKind::DrcsG1 && greys.foreground != greys.background) {
    out.code = static_cast<uint8_t>(choice.number + state.sets[1].first + kDrcsCodeOffset);
  } else if (choice.kind == ChoiceKind::DrcsG0 && greys.foreground != greys.background) {
    out.word = ClearBits(out.word, kMosaic);
    out.code = static_cast<uint8_t>(choice.number + state.sets[0].first + kDrcsCodeOffset);
  } else if (choice.kind == ChoiceKind::Full) {
    out.code = videotex_code::kDel;
  } else {
    out.code = settings.OV != 0 && greys.background == kBlack ? kNothingToWrite : videotex_code::kSpace;
  }
  state.stats.matched_pixels += choice.quality;
  return out;
}

}  // namespace

CellWrite ResolveCellWrite(const Settings& settings, DrcsState& state, const PendingRun& run) {
  CellChoice& choice = state.choice;
  if (state.grey_cells) return ResolveGreyCellWrite(settings, state);
  const bool blank_or_full = choice.kind == ChoiceKind::Blank || choice.kind == ChoiceKind::Full;
  if (blank_or_full && run.count > 0) {
    // The same look in the run's set and video: an unlit cell is a full one
    // in inverse video and the other way round.
    choice.attributes = TakeBits(choice.attributes, run.attributes, kMosaic);
    if (!Same(run.attributes, choice.attributes, kInverse)) {
      if (choice.kind == ChoiceKind::Full) {
        choice.kind = ChoiceKind::Blank;
        choice.attributes ^= kInverse;
      } else if (!BlankNeedsNothing(settings, choice.attributes)) {
        choice.kind = ChoiceKind::Full;
        choice.attributes ^= kInverse;
      }
    }
  }

  CellWrite out;
  out.word = static_cast<CellAttributes>(
      (settings.TT << kSizeShift | settings.CF << kBackgroundShift | settings.CT << kForegroundShift |
       kSteady | choice.attributes) & 0xFFFF);

  const int index = choice.number - 1;  // position in the kind's glyph table
  assert(choice.kind == ChoiceKind::Blank || choice.kind == ChoiceKind::Full || index >= 0);
  switch (choice.kind) {
    case ChoiceKind::Blank:
      out.code = BlankNeedsNothing(settings, choice.attributes) ? kNothingToWrite : videotex_code::kSpace;
      break;
    case ChoiceKind::Full:
      out.code = videotex_code::kDel;
      break;
    case ChoiceKind::G2SpecialChar:
      out.code = G2SpecialChars[static_cast<std::size_t>(index)];
      CountStandard(state);
      break;
    case ChoiceKind::G2AccentChar:
      out.code = G2AccentedChars[static_cast<std::size_t>(index)];
      CountStandard(state);
      break;
    case ChoiceKind::DrcsG0:
      out.code = static_cast<uint8_t>(choice.number + state.sets[0].first + kDrcsCodeOffset);
      break;
    case ChoiceKind::DrcsG1:
      out.code = static_cast<uint8_t>(choice.number + state.sets[1].first + kDrcsCodeOffset);
      break;
    case ChoiceKind::G0Char:
    case ChoiceKind::MosaicChar:
    case ChoiceKind::SeparatedChar:
      out.code = static_cast<uint8_t>(choice.number + kStandardCodeOffset);
      CountStandard(state);
      break;
  }
  state.stats.matched_pixels += choice.quality;
  return out;
}

std::string WriteCell(EncoderState& encoder, const Settings& settings, uint8_t h_factor,
                      DrcsState& state, uint8_t screen_row) {
  const CellWrite cell = ResolveCellWrite(settings, state, encoder.run);
  const auto column = static_cast<uint8_t>(settings.M.column + h_factor * state.column);
  return PutCell(encoder, column, screen_row, cell.code, cell.word);
}

}  // namespace miralux
