#include "app/run.h"

#include "app/command_line.h"
#include "app/help_screens.h"
#include "app/option_files.h"
#include "app/settings.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/exit_chain.h"

namespace miralux {
namespace {

constexpr const char* kBanner = "MIRALUX  2.4  Images PCX => pages vid\x82otex Minitel";

// The output file may be replaced later: it must exist and open, or be absent
// from a directory that exists. Nothing is created or changed here.
bool CheckOutputFile(const Settings& settings) {
  if (settings.T != 0) return true;
  platform::DosFile file;
  platform::FileError error = platform::FileError::None;
  if (platform::OpenFile(settings.OutputBase + settings.EX, file, &error)) {
    platform::CloseFile(file);
    return true;
  }
  if (error == platform::FileError::NotFound) return true;
  platform::ConsoleWriteLine("Fichier de sauvegarde invalide");
  return false;
}

// Steps from the output check on; the tick counter runs around them.
void RunAction(Settings& settings) {
  if (!CheckOutputFile(settings)) return;
}

}  // namespace

int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments) {
  platform::EnableBreakChecking();
  platform::ConsoleWriteLine(kBanner);
  if (arguments.empty()) {
    ShowShortUsage();
    return 0;
  }

  Settings settings;
  SetStartValues(settings);
  ParseState state;
  if (!ParseCommandLine(arguments, start_name, settings, state)) {
    if (state.help) ShowFullHelp();
    return 0;
  }
  if (settings.RL == kNotGiven) {
    settings.RL = settings.mode == ConversionMode::Photo ? kSpeed4800 : kSpeed1200;
  }
  if (settings.PcxName.empty()) {
    platform::ConsoleWriteLine("Nom du fichier PCX ou CFG absent !");
    return 0;
  }
  switch (state.action) {
    case Action::SaveOptions:
      SaveOptions(state.recorded, settings);
      return 0;
    case Action::ListOptions:
      ListOptions(state.recorded, settings);
      return 0;
    case Action::Convert:
      break;
  }
  RunAction(settings);
  return 0;
}

}  // namespace miralux
