#include "semigraphic/semigraphic_conversion.h"

#include <bit>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/replacing_file.h"
#include "platform/system_reason.h"
#include "link/display_time.h"
#include "picture/resampling.h"
#include "semigraphic/colour_conversion.h"
#include "semigraphic/level_bar.h"
#include "videotex/encoder.h"

namespace miralux {
namespace {

constexpr uint8_t kFullBlock = 0x3F;      // all six blocks set
constexpr uint8_t kLastScreenRow = 24;
constexpr std::size_t kCopyPiece = 8192;  // bytes written to the file at a time
constexpr char kBackspace = '\b';
constexpr const char* kRowLabel = " Ligne n\xF8";  // " Ligne n°"
constexpr const char* kCannotSave = "Sauvegarde impossible";

// Mosaic, steady, foreground and background.
constexpr CellAttributes MosaicAttributes(uint8_t fg, uint8_t bg) {
  return static_cast<CellAttributes>(0x2200 + 8 * bg + fg);
}

// The block pattern of a run's mosaic character.
uint8_t PatternOfRunChar(uint8_t ch) { return static_cast<uint8_t>(ch >= 0x60 ? ch - 0x40 : ch - 0x20); }

}  // namespace

void PutMosaicCell(Conversion& conversion, const Settings& settings, const Sampling& sampling,
                   SemigraphicState& state, int k, uint8_t y) {
  PutMosaicBlocks(conversion, settings, sampling.limits_close, MosaicPattern(state.cell_samples), state, k, y);
}

void PutMosaicBlocks(Conversion& conversion, const Settings& settings, bool two_levels,
                     const MosaicBlocks& blocks, SemigraphicState& state, int k, uint8_t y) {
  uint8_t p = blocks.pattern;
  uint8_t fg = blocks.foreground;
  uint8_t bg = blocks.background;

  if (two_levels) {  // a two-level picture: levels 0..3 black, 4..7 white
    fg = static_cast<uint8_t>(fg / 4 * 7);
    bg = static_cast<uint8_t>(bg / 4 * 7);
    if (fg < bg) {
      std::swap(fg, bg);
      p ^= kFullBlock;
    }
  }
  const int set_blocks = std::popcount(p);
  state.grey_histogram[fg] = static_cast<uint16_t>(state.grey_histogram[fg] + set_blocks);
  state.grey_histogram[bg] = static_cast<uint16_t>(state.grey_histogram[bg] + 6 - set_blocks);

  if (!two_levels) {
    if (settings.OG != 0 && p == kFullBlock) {
      p = 0;
      std::swap(fg, bg);
    }
    const PendingRun& run = conversion.encoder.run;
    if (run.count > 0) {
      // The same look with the colours (or the character) of the pending run.
      const uint8_t rf = attr::Foreground(run.attributes);
      const uint8_t rb = attr::Background(run.attributes);
      const uint8_t rp = PatternOfRunChar(run.ch);
      if (p == 0) fg = rf;
      if (rf != fg && rb != bg && (rf == bg || rb == fg || (p ^ kFullBlock) == rp)) {
        p ^= kFullBlock;
        std::swap(fg, bg);
      }
    }
  }

  uint8_t ch = 0;  // an all-black cell over a cleared screen: nothing to write
  const bool all_black = (p == 0 && bg == 0) || (p == kFullBlock && fg == 0);
  if (settings.OV == 0 || !all_black) {
    ch = static_cast<uint8_t>(0x20 + p);
    if (ch >= 0x40) ch = static_cast<uint8_t>(ch + 0x20);
    if (ch == 0x7F) ch = 0x5F;  // the full block
  }
  OutputSink(conversion, PutCell(conversion.encoder, static_cast<uint8_t>(settings.M.column + k), y,
                                 ch, MosaicAttributes(fg, bg)));
}

void ConvertSemigraphic(Conversion& conversion, const Settings& settings, PcxReader& reader,
                        Sampling& sampling, SemigraphicState& state) {
  const LuminanceLimits limits{settings.L.black, sampling.limit_range, settings.L.contrast};
  ConvertCharacterRows(conversion, settings, [&](uint8_t y) {
    SampleCharacterRow(reader, sampling);
    const CharacterRowSamples rows{SampleRow(sampling, 1).data(), SampleRow(sampling, 2).data(),
                                   SampleRow(sampling, 3).data()};
    for (int k = 0; k < settings.M.width; ++k) {
      state.cell_samples = CellLuminance(rows, k, limits);
      ReduceToTwoLevels(state.cell_samples);
      PutMosaicCell(conversion, settings, sampling, state, k, y);
    }
  });
}

void ConvertCharacterRows(Conversion& conversion, const Settings& settings,
                          const std::function<void(uint8_t)>& put_row) {
  platform::ConsoleWrite(kRowLabel);
  const int first = settings.M.row;
  const int last = first + settings.M.height - 1;
  for (int r = first; r <= last; ++r) {
    const std::string progress = std::to_string(r) + "  (" + std::to_string(r - first + 1) + "/" +
                                 std::to_string(settings.M.height) + ")   ";
    platform::ConsoleWrite(progress);

    uint8_t y = static_cast<uint8_t>(r);
    if (r > kLastScreenRow) {
      y = kLastScreenRow;
      if (conversion.roll_mode) {
        // Row 24 is drawn again after a scroll: a line feed, unless the last
        // character's wrap already scrolled (and no CAN brought the cursor back).
        EncoderState& encoder = conversion.encoder;
        if (encoder.rows_advanced == 0) {
          OutputSink(conversion, NewLine(encoder));
        } else {
          OutputSink(conversion, FlushPending(encoder));
          if (encoder.cleared_to_end) OutputSink(conversion, NewLine(encoder));
        }
      }
    }

    put_row(y);
    platform::ConsoleWrite(std::string(progress.size(), kBackspace));
  }
  platform::ConsoleWrite(std::string(9, kBackspace));
}

bool ConvertSemigraphicPicture(Conversion& conversion, Settings& settings, PcxReader& reader,
                               Sampling& sampling, SemigraphicState& state) {
  BeginConversion(conversion, settings, false, 1, nullptr);
  if (settings.CO != 0) {
    ConvertColourRows(conversion, settings, reader, sampling, state);
  } else {
    ConvertSemigraphic(conversion, settings, reader, sampling, state);
  }
  EndRollMode(conversion, settings);
  OutputSink(conversion, FlushPending(conversion.encoder));
  platform::ClearConsoleLine();
  return true;
}

bool SaveSemigraphic(Conversion& conversion, const Settings& settings, const Sampling& sampling,
                     const SemigraphicState& state, uint32_t display_rate) {
  const std::string file_name = settings.OutputBase + settings.EX;  // as the console shows it
  const std::string page_file = OutputFile(settings);
  // The page is written beside the old one and takes its place only when
  // complete: a failed save leaves the old page as it was.
  platform::ReplacingFile file;
  if (settings.T == 0 && !platform::BeginNamedReplacement(page_file, file)) {
    platform::ConsoleWriteLine(kCannotSave);
    platform::WriteNamedFileReason(page_file, file.error_number);
    return false;
  }
  // The closing designations go into the file only, not to the live terminal.
  AppendString(conversion.picture_codes, FinishCodes(conversion.encoder));

  // The true count: the 16-bit length of the stream would wrap past 65535.
  const std::size_t codes = StreamTotalLength(conversion.picture_codes);
  const uint32_t blocks = uint32_t{settings.M.height} * sampling.target_width * 3;
  std::string report = std::to_string(codes) + " codes (" +
                       DisplayTime(static_cast<uint32_t>(codes), display_rate) + "s) [" +
                       LevelBar(state.grey_histogram, blocks) + "] dans '" + file_name + "'";
  if (settings.T != 0) {
    platform::ConsoleWriteLine(report + " \xC4\xC4\xC4 TEST \xC4\xC4\xC4");  // " ─── TEST ───"
    return true;
  }
  platform::ConsoleWriteLine(report);

  RewindStream(conversion.picture_codes);
  uint8_t piece[kCopyPiece];
  for (;;) {
    const uint16_t got = ReadStream(conversion.picture_codes, piece, kCopyPiece);
    if (got == 0 || !platform::WriteReplacement(file, piece, got)) break;
  }
  if (!platform::CommitReplacement(file)) {
    platform::ConsoleWriteLine(kCannotSave);
    platform::WriteNamedFileReason(page_file, file.error_number);
    return false;
  }
  return true;
}

}  // namespace miralux
