// A DRCS state as a conversion starts it (settings normalised by the setup,
// mosaic glyphs built, every lit count filled), with helpers to draw cells
// and run the per-cell preparation and the choice.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/settings.h"
#include "drcs/character_choice.h"
#include "drcs/drcs_setup.h"
#include "drcs/drcs_state.h"
#include "drcs/glyph_tables.h"
#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "picture/sampling.h"

namespace miralux::choice_test {

// A bitmap drawn as 10 rows of 8 pixels, '#' lit.
inline Bitmap Drawn(const char* const (&rows)[10]) {
  Bitmap b{};
  for (int r = 0; r < 10; ++r) {
    for (int x = 0; x < 8; ++x) {
      if (rows[r][x] == '#') b[r] = static_cast<uint8_t>(b[r] | (0x80 >> x));
    }
  }
  return b;
}

// The bitmap with the pixels (row, x) of `pixels` inverted.
struct Pixel {
  int row;
  int x;
};
template <std::size_t N>
Bitmap Flipped(Bitmap b, const Pixel (&pixels)[N]) {
  for (const Pixel& p : pixels) b[p.row] = static_cast<uint8_t>(b[p.row] ^ (0x80 >> p.x));
  return b;
}

// An irregular shape of 41 lit pixels that no standard character comes near.
inline const Bitmap kBlot = Drawn({"##....#.",
                                   "#.##..##",
                                   "..#####.",
                                   "##...#..",
                                   ".#.##..#",
                                   "##..####",
                                   "...#.#..",
                                   "#.###..#",
                                   ".##..#.#",
                                   "#..##..#"});
// Another one, of 40 lit pixels, far from kBlot and from its complement.
inline const Bitmap kSmudge = Drawn({"#.#.#.#.",
                                     "########",
                                     "........",
                                     "##..##..",
                                     "..##..##",
                                     "#.#.#.#.",
                                     ".#.#.#.#",
                                     "####....",
                                     "....####",
                                     "#..#.##."});

// Settings and state after the setup of a 320 x 200 picture and the glyph
// building of the conversion start. Change the settings before Start().
struct ChoiceBench {
  Settings settings;
  DrcsState state;
  Sampling sampling;

  void Start() {
    PcxImage image;
    image.width = 320;
    image.height = 200;
    PrepareGeometry(settings, image, sampling);
    SetupDrcs(settings, sampling, state);
    if (settings.OV == kNotGiven) settings.OV = settings.V;  // as the conversion resolves it
    BuildMosaicGlyphs(state.glyphs);
    CountGlyphPixels(state.glyphs);
  }

  void SetCell(const Bitmap& b) {
    state.cell.bits = b;
    state.cell.lit = static_cast<uint8_t>(LitPixels(b));
  }

  // One cell as the conversion loop handles it: prepared, then chosen.
  bool Choose(const Bitmap& b) {
    SetCell(b);
    PrepareCellChoice(settings, state);
    return ChooseCharacter(settings, state);
  }
};

}  // namespace miralux::choice_test
