#include "app/run.h"

#include "app/command_line.h"
#include "app/help_screens.h"
#include "app/option_files.h"
#include "settings/settings.h"
#include "link/link_settings.h"
#include "link/minitel_link.h"
#include "link/send_file.h"
#include "link/serial_driver.h"
#include "link/speed_table.h"
#include "link/tick_counter.h"
#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "picture/sampling.h"
#include "drcs/drcs_conversion.h"
#include "drcs/drcs_setup.h"
#include "drcs/drcs_state.h"
#include "drcs/quantisation.h"
#include "external/pcx_resave.h"
#include "external/photo_mode.h"
#include "semigraphic/semigraphic_conversion.h"
#include "semigraphic/semigraphic_setup.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/program_info.h"
#include "platform/replacing_file.h"
#include "platform/run_directory.h"

namespace miralux {
namespace {

// Exit statuses, for scripts: the run did what was asked, it stopped on an
// error message, or it had nothing to do (no picture name).
constexpr int kDone = 0;
constexpr int kStoppedOnError = 1;
constexpr int kNothingToDo = 2;

constexpr const char* kBanner = "MIRALUX  2.4  Images PCX => pages vid\x82otex Minitel";

// The output file may be replaced later: it must exist and open, or be absent
// from a directory that exists. Nothing is created or changed here; a device
// or a FIFO under that name is never opened (it could wait, or answer).
bool CheckOutputFile(const Settings& settings) {
  if (settings.T != 0) return true;
  platform::DosFile file;
  platform::FileError error = platform::FileError::None;
  if (!platform::IsReplaceable(settings.OutputBase + settings.EX)) {
    error = platform::FileError::AccessDenied;
  } else if (platform::OpenFile(settings.OutputBase + settings.EX, file, &error)) {
    platform::CloseFile(file);
    return true;
  }
  if (error == platform::FileError::NotFound) return true;
  platform::ConsoleWriteLine("Fichier de sauvegarde invalide");
  return false;
}

const char* ModeSuffix(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::Drcs: return " (DRCS)";
    case ConversionMode::PcxResave: return " (PCX)";
    case ConversionMode::Photo: return " (JPEG/Photo)";
    default: return " (Semi-Graph.)";
  }
}

void WriteSummaryLine(const Settings& settings, const PcxImage& image, const Sampling& sampling) {
  platform::ConsoleWriteLine(
      "Image '" + settings.PcxName + "' " + std::to_string(image.width) + "x" +
      std::to_string(image.height) + "x" + std::to_string(image.colour_count) + " => " +
      std::to_string(sampling.source_rect.width) + "x" + std::to_string(sampling.source_rect.height) +
      " => " + std::to_string(sampling.target_width) + "x" + std::to_string(sampling.target_height) +
      ModeSuffix(settings.mode));
}

// The picture conversions, from the output check on; the tick counter runs
// around them. False when the run stopped on an error message.
bool ConvertPictureFile(Settings& settings, MinitelLink& link, const std::string& base_name) {
  if (!CheckOutputFile(settings)) return false;
  PcxReader reader;
  if (!OpenPcx(settings.PcxName, reader)) return false;
  Sampling sampling;
  PrepareGeometry(settings, reader.image, sampling);
  SemigraphicState semigraphic;
  DrcsState drcs;
  if (settings.mode == ConversionMode::Semigraphic) {
    SetupSemigraphic(settings, sampling, semigraphic);
  } else {
    // The PCX re-save and the photo take the DRCS grid, never proportional.
    if (settings.mode != ConversionMode::Drcs) settings.TP = 0;
    SetupDrcs(settings, sampling, drcs);
  }
  WriteSummaryLine(settings, reader.image, sampling);
  SkipToFirstRow(reader, sampling);

  if (settings.mode == ConversionMode::PcxResave || settings.mode == ConversionMode::Photo) {
    // Both write the picture as the DRCS sampling sees it, row after row.
    const RowSource rows = [&] { FillRowLines(reader, sampling, settings); };
    platform::RunDirectory working;  // the photo's own picture and JPEG
    const bool done = settings.mode == ConversionMode::PcxResave
                          ? ResavePcx(settings, sampling, rows, base_name)
                          : ConvertPhoto(settings, sampling, rows, link, base_name, working);
    platform::RemoveRunDirectory(working);
    ClosePcx(reader);
    return done;
  }

  OpenLink(settings, link);  // nothing without a C setting
  Conversion conversion;
  conversion.live = [&link](std::string_view codes) { WriteLink(link, codes); };
  bool done = false;
  if (settings.mode == ConversionMode::Drcs) {
    done = ConvertDrcsPicture(conversion, settings, reader, sampling, drcs, link) &&
           SaveDrcs(conversion, settings, drcs, DisplayRate(settings.RL));
  } else {
    done = ConvertSemigraphicPicture(conversion, settings, reader, sampling, semigraphic) &&
           SaveSemigraphic(conversion, settings, sampling, semigraphic, DisplayRate(settings.RL));
  }
  FreeStream(conversion.picture_codes);
  CloseLink(link);
  ClosePcx(reader);
  return done;
}

}  // namespace

int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments) {
  InitialiseSerialDriver();
  platform::EnableBreakChecking();
  platform::IgnoreWriteSignals();
  platform::ConsoleWriteLine(kBanner);
  if (arguments.empty()) {
    ShowShortUsage();
    return kDone;
  }

  Settings settings;
  SetStartValues(settings);
  ParseState state;
  if (!ParseCommandLine(arguments, start_name, settings, state)) {
    if (!state.help) return kStoppedOnError;
    ShowFullHelp();
    return kDone;
  }
  if (settings.RL == kNotGiven) {
    settings.RL = settings.mode == ConversionMode::Photo ? kSpeed4800 : kSpeed1200;
  }
  if (settings.PcxName.empty()) {
    platform::ConsoleWriteLine("Nom du fichier PCX ou CFG absent !");
    return kNothingToDo;
  }
  switch (state.action) {
    case Action::SaveOptions:
      return SaveOptions(state.recorded, settings) ? kDone : kStoppedOnError;
    case Action::ListOptions:
      ListOptions(state.recorded, settings);
      return kDone;
    case Action::Convert:
      break;
  }
  if (!ValidateLinkSettings(settings)) return kStoppedOnError;
  InstallTickCounter();
  MinitelLink link;  // lives until the end: the link's exit hook refers to it
  bool done = false;
  if (settings.mode == ConversionMode::SendFile) {
    done = SendFile(settings, link);
  } else {
    done = ConvertPictureFile(settings, link, platform::ProgramBaseName(start_name));
  }
  RemoveTickCounter();
  return done ? kDone : kStoppedOnError;
}

}  // namespace miralux
