#include "drcs/drcs_conversion.h"

#include <string>

#include "drcs/character_choice.h"
#include "drcs/colour_cell_choice.h"
#include "drcs/download_codes.h"
#include "drcs/glyph_tables.h"
#include "drcs/grey_choice.h"
#include "drcs/quantisation.h"
#include "link/display_time.h"
#include "link/serial_driver.h"
#include "link/tick_counter.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/replacing_file.h"
#include "platform/spinner.h"
#include "platform/system_reason.h"
#include "videotex/encoder.h"
#include "videotex/text_to_videotex.h"

namespace miralux {
namespace {

namespace code = videotex_code;

constexpr uint8_t kLastScreenRow = 24;
constexpr int32_t kSpinnerTicks = 4;      // the spinner turns at most once every 4 ticks
constexpr std::size_t kCopyPiece = 8192;  // bytes written to a file at a time
constexpr char kBackspace = '\b';
constexpr const char* kRowLabel = " Ligne n\xF8";  // " Ligne n°"
constexpr std::size_t kRowLabelLength = 9;
constexpr const char* kOutOfCharacters =
    "\xC4\xC4\xC4 Pas assez de caract\x8Ares DRCS \xC4\xC4\xC4";  // "─── Pas assez de caractères DRCS ───"
constexpr const char* kTestMark = " \xC4\xC4\xC4 TEST \xC4\xC4\xC4";  // " ─── TEST ───"
constexpr const char* kSeparateDrcs = "(DRCS \x85 part)";              // "(DRCS à part)"
constexpr const char* kCannotSave = "Sauvegarde impossible";
constexpr const char* kCannotSaveDrcs = "Sauvegarde du DRCS impossible";
constexpr const char* kDefinitionsExtension = ".DRC";  // the definitions apart, with MT method 3

// US to the first column of row 0.
constexpr std::string_view kStatusRowStart = "\x1F\x40\x41";

// The M0 message on row 0: US 0x40 0x41, the message, CAN, LF.
std::string MessageRow(const Settings& settings) {
  return std::string(kStatusRowStart) + TextToVideotex(settings.M0) + static_cast<char>(code::kCan) +
         static_cast<char>(code::kLf);
}

// ",G?:" with the standard characters, and ",E:" with the error in per mille
// when some pixels did not match.
std::string StatisticsTail(const DrcsStats& stats) {
  std::string text;
  if (stats.standard_count > 0) text += ",G?:" + std::to_string(stats.standard_count);
  if (stats.matched_pixels < stats.possible_pixels) {
    const int64_t missed = int64_t{stats.possible_pixels} - stats.matched_pixels;
    text += ",E:" + std::to_string(missed * 1000 / stats.possible_pixels) + "%.";
  }
  return text;
}

std::string ProgressText(const Settings& settings, const DrcsState& state, int t, int row_offset) {
  const DrcsSet& g0 = state.sets[0];
  const DrcsSet& g1 = state.sets[1];
  return std::to_string(settings.M.row + row_offset) + "  (" + std::to_string(t) + "/" +
         std::to_string(settings.M.height) + ")  (G0:" + std::to_string(g0.used) + "/" +
         std::to_string(g0.capacity) + ",G1:" + std::to_string(g1.used) + "/" + std::to_string(g1.capacity) +
         StatisticsTail(state.stats) + ")   ";
}

// Roll mode below row 24: the screen scrolls by the height of a text row,
// unless the last cell's wrap already scrolled it (and no CAN brought the
// cursor back).
void ScrollForNextRow(Conversion& conversion, const Settings& settings, DrcsState& state, int v_factor) {
  EncoderState& encoder = conversion.encoder;
  if (encoder.rows_advanced == 0) {
    for (int i = 0; i < v_factor; ++i) EmitCodes(conversion, settings, state, NewLine(encoder));
    return;
  }
  EmitCodes(conversion, settings, state, FlushPending(encoder));
  if (encoder.cleared_to_end) {
    for (int i = 0; i < v_factor; ++i) EmitCodes(conversion, settings, state, NewLine(encoder));
  }
}

// Copies a stream to the file from its start. A block that cannot be
// written marks the file failed, and its commit then refuses.
void CopyStream(CodeStream& stream, platform::ReplacingFile& file) {
  RewindStream(stream);
  uint8_t piece[kCopyPiece];
  for (uint16_t got; (got = ReadStream(stream, piece, kCopyPiece)) != 0;) {
    if (!platform::WriteReplacement(file, piece, got)) return;
  }
}

// Where a cell in greys stands: the colours in force, the background the
// cell to its left gives a text-side character (black at the screen's left
// edge, as the encoder's model has it) and the side the terminal is on.
GreyPlace PlaceOf(const EncoderState& encoder, const Settings& settings, int column, uint8_t row) {
  const int screen_column = settings.M.column + column;
  GreyPlace place;
  place.in_force = ColoursInForce(encoder.current_attributes);
  place.zone = screen_column == 0
                   ? attr::Background(kBlankAttributes)
                   : attr::Background(CellAt(*encoder.model, static_cast<uint8_t>(screen_column - 1), row).attributes);
  place.text_side = attr::IsText(encoder.current_attributes);
  return place;
}

}  // namespace

bool ConvertDrcs(Conversion& conversion, Settings& settings, PcxReader& reader, Sampling& sampling,
                 DrcsState& state) {
  BlankAllDrcs(conversion, state);
  if (settings.MT.method == 1 && settings.MT.n < 0) {
    CreateStream(state.deferred_codes);
  } else if (settings.MT.method == 2 && !settings.M0.empty()) {
    WriteLive(conversion, MessageRow(settings));
  }
  // In greys the choice draws on the DRCS sets alone: no standard character,
  // whose colours the text set's zones or the standard set's designation
  // would constrain. Its own copy of the settings keeps OP switched on by OPX.
  Settings grey_choice = settings;
  grey_choice.ODM = 0;
  if (state.colour_cells) BeginColourSampling(reader, settings.L.black, sampling.limit_range, state.colour_sampling);
  uint8_t rows_since_download = 0;
  int row_offset = 0;
  platform::ConsoleWrite(kRowLabel);
  for (int t = 1; t <= settings.M.height; ++t) {
    const std::string progress = ProgressText(settings, state, t, row_offset);
    platform::ConsoleWrite(progress);

    uint8_t y = static_cast<uint8_t>(settings.M.row + row_offset);
    if (settings.M.row + row_offset > kLastScreenRow) {
      y = kLastScreenRow;
      if (conversion.roll_mode) ScrollForNextRow(conversion, settings, state, sampling.v_factor);
    }
    DownloadBatchIfDue(conversion, settings, state, rows_since_download);

    const bool first_row = sampling.decoded_rows == 0;
    if (state.colour_cells) {
      SampleColourRows(reader, sampling, state.colour_sampling, settings.RD.y);
    } else {
      FillRowLines(reader, sampling, settings, state.grey_cells ? kFullLuminance : kSixBitLuminance);
      if (!state.grey_cells) QuantiseRows(sampling, settings, first_row);
    }

    int32_t deadline = 0;
    for (int c = 0; c < settings.M.width; ++c) {
      if (ReadTicks() >= deadline) {
        platform::DrawSpinner(sampling.spinner);
        deadline = ReadTicks() + kSpinnerTicks;
      }
      state.column = static_cast<uint8_t>(c);
      if (state.colour_cells) {
        if (!ChooseColourCell(grey_choice, state, PlaceOf(conversion.encoder, settings, c, y))) return false;
      } else if (state.grey_cells) {
        if (!ChooseGreyCell(grey_choice, sampling, state, PlaceOf(conversion.encoder, settings, c, y))) return false;
      } else {
        BuildCell(sampling, settings, state);
        PrepareCellChoice(settings, state);
        if (!ChooseCharacter(settings, state)) return false;
      }
      PlaceCell(conversion, settings, sampling, state, y);
    }
    if (state.colour_cells) {
      NextCarryRow(state.colour_carry);
    } else if (state.grey_cells) {
      NextCarryRow(state.grey_carry);
    }
    rows_since_download = static_cast<uint8_t>(rows_since_download + 1);
    platform::ConsoleWrite(std::string(" \b") + std::string(progress.size(), kBackspace));
    row_offset += sampling.v_factor;
  }
  platform::ConsoleWrite(std::string(kRowLabelLength, kBackspace));
  return true;
}

void FinishEncoder(Conversion& conversion) { OutputSink(conversion, FlushPending(conversion.encoder)); }

void DrcsExitHook(Conversion& conversion, const Settings& settings, MinitelLink& link) {
  if (settings.C.port > 0) ClearTransmit(link.port);
  ResetCharsets(conversion);
  FlushLink(link);
}

bool ConvertDrcsPicture(Conversion& conversion, Settings& settings, PcxReader& reader, Sampling& sampling,
                        DrcsState& state, MinitelLink& link) {
  state.patterns = PatternStore{};
  PatternSource source;
  source.store = PatternBytes(state.patterns);
  source.first[0] = state.sets[0].first;
  source.first[1] = state.sets[1].first;
  const bool encoder_loads = settings.MT.method == 1 && settings.MT.n == 0;
  BuildMosaicGlyphs(state.glyphs);
  CountGlyphPixels(state.glyphs);
  BeginConversion(conversion, settings, true, sampling.v_factor, encoder_loads ? &source : nullptr);

  const platform::ExitHookId hook =
      platform::RegisterExitHook([&conversion, &settings, &link] { DrcsExitHook(conversion, settings, link); });
  if (!ConvertDrcs(conversion, settings, reader, sampling, state)) {
    platform::RemoveExitHook(hook);
    DrcsExitHook(conversion, settings, link);
    platform::ClearConsoleLine();
    platform::ConsoleWriteLine(kOutOfCharacters);
    return false;
  }
  // The codes held back include the scrolling of the last rows: they go out
  // while the terminal is still in roll mode.
  if (settings.MT.method == 1 && settings.MT.n < 0) {
    FlushDeferred(conversion, settings, state);
    FreeStream(state.deferred_codes);
  }
  EndRollMode(conversion, settings);
  if (settings.MT.method == 1 && settings.MT.n > 0) DownloadNow(conversion, state);
  FinishEncoder(conversion);
  platform::RemoveExitHook(hook);
  ResetCharsets(conversion);
  if (settings.MT.method == 2 && !settings.M0.empty() && settings.M.row > 0) {
    WriteLive(conversion, code::kClearStatusRowAndReturn);
  }
  platform::ClearConsoleLine();
  return true;
}

bool SaveDrcs(Conversion& conversion, const Settings& settings, DrcsState& state, uint32_t display_rate) {
  CodeStream prologue;
  CreateStream(prologue);
  AppendString(conversion.picture_codes, FinishCodes(conversion.encoder));
  const bool message = !settings.M0.empty();
  switch (settings.MT.method) {
    case 2:
      if (message) AppendString(prologue, MessageRow(settings));
      DownloadPending(state, prologue);
      if (message && settings.M.row > 0 && settings.V0 == 0) {
        AppendString(prologue, code::kClearStatusRowAndReturn);
      }
      break;
    case 1:
      if (settings.MT.n > 0 && settings.VD != 0) BlankUsedDrcs(state, prologue);
      break;
    case 0:
      DownloadPending(state, conversion.picture_codes);  // the definitions follow the picture
      if (settings.VD != 0) BlankUsedDrcs(state, prologue);
      break;
    default:
      DownloadPending(state, prologue);
      break;
  }

  // The true count: the 16-bit length of a stream would wrap past 65535.
  const std::size_t total = StreamTotalLength(prologue) + StreamTotalLength(conversion.picture_codes);
  const std::string file_name = settings.OutputBase + settings.EX;  // as the console shows it
  const std::string page_file = OutputFile(settings);
  std::string report = std::to_string(total) + " codes (" +
                       DisplayTime(static_cast<uint32_t>(total), display_rate) +
                       "s) (G0:" + std::to_string(state.sets[0].used) + ",G1:" + std::to_string(state.sets[1].used) +
                       StatisticsTail(state.stats) + ") dans '" + file_name + "'";
  const bool separate = settings.MT.method == 3;
  if (separate) report += kSeparateDrcs;
  if (settings.T != 0) {
    platform::ConsoleWriteLine(report + kTestMark);
    FreeStream(prologue);
    return true;
  }
  platform::ConsoleWriteLine(report);

  // Each file is written beside the old one and takes its place only when
  // complete: a failed save leaves the old page as it was. With the
  // definitions apart, page and definitions are one pair: both take their
  // places, or neither does.
  bool saved = true;
  platform::ReplacingFile file;
  if (!platform::BeginNamedReplacement(page_file, file)) {
    platform::ConsoleWriteLine(kCannotSave);
    platform::WriteNamedFileReason(page_file, file.error_number);
    FreeStream(prologue);
    return false;
  }
  if (!separate) CopyStream(prologue, file);
  CopyStream(conversion.picture_codes, file);
  if (!separate) {
    if (!platform::CommitReplacement(file)) {
      platform::ConsoleWriteLine(kCannotSave);
      platform::WriteNamedFileReason(page_file, file.error_number);
      saved = false;
    }
  } else {
    const std::string drc_name = OutputFileWith(settings, kDefinitionsExtension);
    platform::ReplacingFile drc;
    if (!platform::BeginNamedReplacement(drc_name, drc)) {
      platform::AbandonReplacement(file);
      platform::ConsoleWriteLine(kCannotSaveDrcs);
      platform::WriteNamedFileReason(drc_name, drc.error_number);
      saved = false;
    } else {
      CopyStream(prologue, drc);
      if (!platform::CommitReplacementPair(file, drc)) {
        const bool page_failed = file.error_number != 0;
        platform::ConsoleWriteLine(page_failed ? kCannotSave : kCannotSaveDrcs);
        platform::WriteNamedFileReason(page_failed ? page_file : drc_name,
                                  page_failed ? file.error_number : drc.error_number);
        saved = false;
      }
    }
  }
  FreeStream(prologue);
  return saved;
}

}  // namespace miralux
