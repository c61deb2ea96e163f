#include "app/run.h"

#include <cerrno>

#include "app/command_line.h"
#include "app/conversion_hint.h"
#include "app/help_screens.h"
#include "app/linux_names.h"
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
#include "picture/picture_format.h"
#include "picture/sampling.h"
#include "drcs/drcs_conversion.h"
#include "drcs/drcs_setup.h"
#include "drcs/drcs_state.h"
#include "drcs/quantisation.h"
#include "external/companion_preparation.h"
#include "external/pcx_resave.h"
#include "external/photo_mode.h"
#include "semigraphic/semigraphic_conversion.h"
#include "semigraphic/semigraphic_setup.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/output_file.h"
#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/program_info.h"
#include "platform/replacing_file.h"
#include "platform/run_directory.h"
#include "platform/system_reason.h"

namespace miralux {
namespace {

// Exit statuses, for scripts: the run did what was asked, it stopped on an
// error message, or it had nothing to do (no picture name).
constexpr int kDone = 0;
constexpr int kStoppedOnError = 1;
constexpr int kNothingToDo = 2;

// The piped picture's name in the run's directory.
constexpr const char* kPipedPictureName = "PICTURE";

const std::string kBanner = std::string("MIRALUX  ") + platform::kProgramVersion + "  Images PCX => pages vid\x82otex Minitel";

// The output file may be replaced later: it must exist and open, or be absent
// from a directory that exists. Nothing is created or changed here; a device
// or a FIFO under that name is never opened (it could wait, or answer).
bool CheckOutputFile(const Settings& settings) {
  if (settings.T != 0) return true;
  platform::DosFile file;
  platform::FileError error = platform::FileError::None;
  int reason = platform::kNotRegularFile;
  // The file the page will replace: never a look-alike of its name.
  const std::string path = platform::ResolveName(OutputFile(settings), platform::NameUse::kWrite);
  if (!platform::IsReplaceablePath(path)) {
    error = platform::FileError::AccessDenied;
  } else if (platform::OpenPathFile(path, file, &error)) {
    platform::CloseFile(file);
    return true;
  } else {
    reason = errno;
  }
  if (error == platform::FileError::NotFound) return true;
  platform::ConsoleWriteLine("Fichier de sauvegarde invalide");
  // Which directory is missing, or what the system says of the file.
  const std::string missing = reason == ENOENT ? platform::FirstMissingDirectory(path) : std::string();
  platform::WriteSystemReason(missing.empty() ? path : missing, reason);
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

// The picture's size as the line shows it: the PCX file's own, or that of a
// picture the companion prepared.
struct ShownSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

void WriteSummaryLine(const Settings& settings, const ShownSize& size, const PcxImage& image,
                      const Sampling& sampling) {
  platform::ConsoleWriteLine(
      "Image '" + settings.PcxName + "' " + std::to_string(size.width) + "x" +
      std::to_string(size.height) + "x" +
      (IsTrueColour(image) ? std::string("16777216") : std::to_string(image.colour_count)) + " => " +
      std::to_string(sampling.source_rect.width) + "x" + std::to_string(sampling.source_rect.height) +
      " => " + std::to_string(sampling.target_width) + "x" + std::to_string(sampling.target_height) +
      ModeSuffix(settings.mode));
}

// The picture conversions, from the output check on; the tick counter runs
// around them. False when the run stopped on an error message.
bool ConvertPictureFile(Settings& settings, MinitelLink& link, const std::string& base_name,
                        platform::RunDirectory& run_directory) {
  if (!CheckOutputFile(settings)) return false;
  std::string picture_name = settings.picture_file;
  if (picture_name == kStandardInputName) {
    // The picture piped in, kept in the run's directory: the readers look
    // at its start and its end.
    picture_name = platform::RunDirectoryFile(run_directory, kPipedPictureName);
    int reason = 0;
    if (picture_name.empty() || !platform::CopyStandardInput(picture_name, reason)) {
      platform::ConsoleWriteLine("Ouverture de '" + settings.PcxName + "' impossible");
      platform::WriteSystemReason("standard input", reason != 0 ? reason : errno);
      return false;
    }
  }
  std::string pcx_path = platform::ResolveName(picture_name, platform::NameUse::kRead);
  std::string pcx_shown = settings.PcxName;
  ShownSize size;
  // A picture whose first bytes show a format the companion reads and the
  // PCX reader does not is prepared first; anything else (a PCX file, a file
  // of no known format, a file that cannot be read) goes to the PCX reader,
  // which says what is wrong with it.
  const PictureStart start = ReadPictureStart(pcx_path);
  const bool prepared_first = !start.path.empty() && IsCompanionFormat(SniffPictureFormat(start.first_bytes));
  if (prepared_first) {
    CompanionPicture prepared;
    if (!PrepareWithCompanion(settings, start.path, run_directory, prepared)) return false;
    pcx_path = prepared.pcx_path;
    pcx_shown = platform::Utf8ToCp437Keeping(prepared.pcx_path);
    size = {prepared.width, prepared.height};
  }
  PcxReader reader;
  // Colour pages (mosaics, or DRCS cells with DG) read the red, green and
  // blue planes of a true-colour PCX.
  reader.true_colour_accepted =
      settings.CO != 0 && (settings.mode == ConversionMode::Semigraphic ||
                           (settings.mode == ConversionMode::Drcs && settings.DG != 0));
  if (!OpenPcxFile(pcx_shown, pcx_path, reader)) {
    if (!prepared_first) HintPictureConversion(settings, start);
    return false;
  }
  if (!prepared_first) size = {reader.image.width, reader.image.height};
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
  WriteSummaryLine(settings, size, reader.image, sampling);
  SkipToFirstRow(reader, sampling);

  if (settings.mode == ConversionMode::PcxResave || settings.mode == ConversionMode::Photo) {
    // Both write the picture as the DRCS sampling sees it, row after row.
    const RowSource rows = [&] { FillRowLines(reader, sampling, settings); };
    // The photo's own picture and JPEG go into the run's directory.
    const bool done = settings.mode == ConversionMode::PcxResave
                          ? ResavePcx(settings, sampling, rows, base_name)
                          : ConvertPhoto(settings, sampling, rows, link, base_name, run_directory);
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

int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments,
               const std::vector<std::string>& linux_arguments) {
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
  if (!ParseCommandLine(arguments, start_name, settings, state, linux_arguments)) {
    if (state.help) {
      ShowFullHelp();
      return kDone;
    }
    if (state.version) {
      platform::ConsoleWriteLine(std::string("miralux ") + platform::kProgramVersion);
      return kDone;
    }
    return kStoppedOnError;
  }
  if (settings.RL == kNotGiven) {
    settings.RL = settings.mode == ConversionMode::Photo ? kSpeed4800 : kSpeed1200;
  }
  if (settings.PcxName.empty()) {
    platform::ConsoleWriteLine("Nom du fichier PCX ou CFG absent !");
    return kNothingToDo;
  }
  if (settings.picture_file == kStandardInputName && settings.given_output.empty() &&
      state.action == Action::Convert) {
    // A piped picture has no name to give its page.
    platform::ConsoleWriteError("miralux: -: a picture read from the standard input needs the page's name "
                                "(miralux - PAGE)");
    return kStoppedOnError;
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
    platform::RunDirectory run_directory;  // made only when a working file needs it
    done = ConvertPictureFile(settings, link, platform::ProgramBaseName(start_name), run_directory);
    RemoveRunDirectory(run_directory);
  }
  RemoveTickCounter();
  return done ? kDone : kStoppedOnError;
}

}  // namespace miralux
