#include "drcs/similarity.h"

namespace miralux {
using namespace shift_words;

PackedBitmap Shifted(PackedBitmap glyph, Shift shift) {
  switch (shift) {
    case Shift::Up: return MoveUp(glyph);
    case Shift::UpLeft: return MoveLeft(MoveUp(glyph));
    case Shift::UpRight: return MoveRight(MoveUp(glyph));
    case Shift::Left: return MoveLeft(glyph);
    case Shift::DownLeft: return MoveDown(MoveLeft(glyph));
    case Shift::Right: return MoveRight(glyph);
    case Shift::DownRight: return MoveDown(MoveRight(glyph));
    case Shift::Down: return MoveDown(glyph);
  }
  return glyph;
}

uint8_t Similarity(const Bitmap& cell, const Bitmap& glyph, bool inverse) {
  return AgreeingPixels(DifferingPixels(Pack(cell), Pack(glyph)), inverse);
}

uint8_t PushedSimilarity(const Bitmap& cell, const Bitmap& glyph, bool inverse) {
  return PushedScore(DifferencesWithShifts(Pack(cell), Pack(glyph)), inverse);
}

}  // namespace miralux
