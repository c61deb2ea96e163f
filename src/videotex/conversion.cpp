#include "videotex/conversion.h"

#include "platform/console.h"

namespace miralux {
namespace {

using namespace videotex_code;

constexpr int kScreenRows = 25;  // rows 0..24

// The roll-mode codes: in the file only when R is on (preceded there by the
// modem prefix with MM); on the live terminal always.
void SendRollCode(Conversion& conversion, const Settings& settings, std::string_view code) {
  if (settings.R != 0) {
    if (settings.MM != 0) AppendString(conversion.picture_codes, kModemRollPrefix);
    OutputSink(conversion, code);
  } else {
    WriteLive(conversion, code);
  }
}

}  // namespace

void OutputSink(Conversion& conversion, std::string_view codes) {
  if (codes.empty()) return;
  WriteLive(conversion, codes);
  AppendString(conversion.picture_codes, codes);
}

void WriteLive(Conversion& conversion, std::string_view codes) {
  if (conversion.live && !codes.empty()) conversion.live(codes);
}

bool ReachesBelowScreen(uint8_t v_factor, uint8_t rows, uint8_t first_row) {
  return v_factor * rows + first_row > kScreenRows;
}

void BeginConversion(Conversion& conversion, Settings& settings, bool drcs, uint8_t v_factor,
                     const PatternSource* pattern_source) {
  CreateStream(conversion.picture_codes);
  if (settings.CSI == kNotGiven) settings.CSI = drcs ? 1 : 0;
  if (settings.OV == kNotGiven) settings.OV = settings.V;
  InitModel(conversion.model);
  ClearTerminalGlyphs(conversion.glyphs);
  InitEncoder(conversion.encoder, conversion.model, conversion.glyphs, pattern_source);
  conversion.encoder.options = EncoderOptionsFromSettings(settings);
  platform::ConsoleWrite("Conversion ...");
  if (settings.V0 != 0) {
    OutputSink(conversion, kClearStatusRow);
    conversion.encoder.cursor_known = true;  // row 0, column 0
  }
  if (settings.V != 0) {
    OutputSink(conversion, kClearScreen);
    conversion.encoder.cursor_row = 1;
    conversion.encoder.cursor_known = true;
  }
  conversion.roll_mode = ReachesBelowScreen(v_factor, settings.M.height, settings.M.row);
  if (conversion.roll_mode) {
    conversion.encoder.options.roll = true;
    conversion.encoder.options.DC = false;
    SendRollCode(conversion, settings, kEnterRollMode);
  }
}

void EndRollMode(Conversion& conversion, const Settings& settings) {
  if (!conversion.roll_mode) return;
  SendRollCode(conversion, settings, kLeaveRollMode);
  conversion.encoder.options.roll = false;  // what is still held goes out in page mode
}

}  // namespace miralux
