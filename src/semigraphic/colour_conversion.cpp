#include "semigraphic/colour_conversion.h"

#include "picture/colour_sampling.h"
#include "semigraphic/colour_choice.h"
#include "semigraphic/semigraphic_conversion.h"

namespace miralux {

void ConvertColourRows(Conversion& conversion, const Settings& settings, PcxReader& reader,
                       Sampling& sampling, SemigraphicState& state) {
  ColourSampling colour;
  BeginColourSampling(reader, settings.L.black, sampling.limit_range, colour);
  ColourChoiceState choice;
  BeginColourChoice(settings.M.width, choice);
  ConvertCharacterRows(conversion, settings, [&](uint8_t y) {
    SampleColourRow(reader, sampling, colour);
    const std::vector<MosaicBlocks> cells = ChooseColourRow(colour.rows, settings.M.width, choice);
    for (int k = 0; k < settings.M.width; ++k) {
      PutMosaicBlocks(conversion, settings, false, cells[static_cast<std::size_t>(k)], state, k, y);
    }
  });
}

}  // namespace miralux
