#include "app/command_line.h"

#include <cctype>

#include "app/file_name.h"
#include "app/linux_names.h"
#include "app/value_syntax.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"
#include "platform/program_info.h"

namespace miralux {
namespace {

constexpr std::size_t kMaxKeyLength = 3;
constexpr std::size_t kMaxExtension = 4;

const std::string kUnknownOption = "Option inconnue";
const std::string kMisusedOption = platform::Utf8ToCp437("Option mal utilisée");
const std::string kBadSyntax = "Syntaxe incorrecte";

constexpr std::string_view kHelpItem = "--help";
constexpr std::string_view kShortHelpItem = "-h";
constexpr std::string_view kVersionItem = "--version";

// An argument in the form of a Linux program's long option ("--dither"):
// never a name, and no option of this program but "--help" and "--version".
bool IsLongOptionForm(std::string_view argument) {
  return argument.size() > 2 && argument.substr(0, 2) == "--";
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string Cut(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, length));
}

bool EndsWithSeparator(std::string_view directory) {
  return !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
}

// Switch items: on and off as 1 and 0.
uint8_t* SwitchField(uint16_t option, Settings& s) {
  switch (option) {
    case kOptV: return &s.V;
    case kOptV0: return &s.V0;
    case kOptR: return &s.R;
    case kOptMM: return &s.MM;
    case kOptOG: return &s.OG;
    case kOptT: return &s.T;
    case kOptOD: return &s.OD;
    case kOptTP: return &s.TP;
    case kOptOP: return &s.OP;
    case kOptOI: return &s.OI;
    case kOptOR: return &s.OR;
    case kOptORX: return &s.ORX;
    case kOptORC: return &s.ORC;
    case kOptOSG: return &s.OSG;
    case kOptOST: return &s.OST;
    case kOptCSI: return &s.CSI;
    case kOptOV: return &s.OV;
    case kOptDC: return &s.DC;
    case kOptODM: return &s.ODM;
    case kOptGS: return &s.GS;
    case kOptGSD: return &s.GSD;
    case kOptOSP: return &s.OSP;
    case kOptOPD: return &s.OPD;
    case kOptOPM: return &s.OPM;
    case kOptOPX: return &s.OPX;
    case kOptGC: return &s.GC;
    case kOptGCP: return &s.GCP;
    case kOptSIL: return &s.SIL;
    case kOptOPV: return &s.OPV;
    case kOptVD: return &s.VD;
    case kOptOPP: return &s.OPP;
    case kOptOPR: return &s.OPR;
    case kOptPZ: return &s.PZ;
    case kOptJM: return &s.JM;
    case kOptJFF: return &s.JFF;
    case kOptCO: return &s.CO;
    default: return nullptr;
  }
}

// Numeric value options: every field read with its type; an empty or missing
// field stores the start value, not the value held before.
bool StoreNumericFields(uint16_t option, std::string_view v, Settings& s) {
  switch (option) {
    case kOptP:
      return ReadWordField(v, 1, s.P.x, 0) && ReadWordField(v, 2, s.P.y, 0) &&
             ReadIntField(v, 3, s.P.width, 32767) && ReadIntField(v, 4, s.P.height, 32767);
    case kOptM:
      return ReadByteField(v, 1, s.M.column, 0) && ReadByteField(v, 2, s.M.row, 1) &&
             ReadByteField(v, 3, s.M.width, 40) && ReadByteField(v, 4, s.M.height, 24);
    case kOptL:
      return ReadIntField(v, 1, s.L.black, 0) && ReadIntField(v, 2, s.L.white, 100) &&
             ReadIntField(v, 3, s.L.contrast, 0);
    case kOptC:
      return ReadByteField(v, 1, s.C.port, 0) && ReadSpeedField(v, 2, s.C.speed, kSpeed1200) &&
             ReadByteField(v, 3, s.C.irq, 0) && ReadWordField(v, 4, s.C.base, 0) &&
             ReadWordField(v, 5, s.C.txsize, 8192);
    case kOptTT: return ReadByteField(v, 1, s.TT, 0);
    case kOptRD: return ReadByteField(v, 1, s.RD.x, 8) && ReadByteField(v, 2, s.RD.y, 10);
    case kOptCT: return ReadByteField(v, 1, s.CT, 7);
    case kOptCF: return ReadByteField(v, 1, s.CF, 0);
    case kOptMT: return ReadByteField(v, 1, s.MT.method, 0) && ReadIntField(v, 2, s.MT.n, 0);
    case kOptG0: return ReadByteField(v, 1, s.G0.first, 0) && ReadByteField(v, 2, s.G0.count, 94);
    case kOptG1: return ReadByteField(v, 1, s.G1.first, 0) && ReadByteField(v, 2, s.G1.count, 94);
    case kOptBW:
      return ReadByteField(v, 1, s.BW.algorithm, 0) && ReadByteField(v, 2, s.BW.limit, 50) &&
             ReadByteField(v, 3, s.BW.propagation, 70);
    case kOptPE: return ReadByteField(v, 1, s.PE, 5);
    case kOptJQ: return ReadIntField(v, 1, s.JQ, 18);
    case kOptRL: return ReadSpeedField(v, 1, s.RL, kNotGiven);
    default: return false;
  }
}

// PAR: parity letter, data bits, stop bits, as the line control value.
bool StoreLineFormat(std::string_view value, Settings& s) {
  if (value.empty()) {
    s.line_format = kLineFormatDetect;
    return true;
  }
  if (value.size() != 3) return false;
  uint16_t format = 0;
  switch (std::toupper(static_cast<unsigned char>(value[0]))) {
    case 'E': format = 0x18; break;
    case 'O': format = 0x08; break;
    case 'N': format = 0x00; break;
    default: return false;
  }
  if (value[1] < '5' || value[1] > '8') return false;
  format |= static_cast<uint16_t>(value[1] - '5');
  if (value[2] == '2') {
    format |= 0x04;
  } else if (value[2] != '1') {
    return false;
  }
  s.line_format = format;
  return true;
}

// GT and GTP: a text number, or a literal making an unnumbered text.
bool StoreTextReference(std::string_view value, const TextTable& table,
                        std::optional<std::string>& reference) {
  uint16_t number = 0;
  if (ReadWordField(value, 1, number, 0)) return LookupText(table, number, reference);
  return TextFromLiteral(GetField(value, 1, false), reference);
}

bool StoreLiteralText(std::string_view value, std::string& text, std::string_view when_empty) {
  const std::string field = GetField(value, 1, false);
  if (field.empty()) {
    text = std::string(when_empty);
    return true;
  }
  return ParseLiteral(field, kMaxTextLength, text);
}

bool StoreValue(uint16_t option, std::string_view value, Settings& s) {
  switch (option) {
    case kOptSV: {
      std::string directory = Cut(value, kMaxNameLength);
      if (!directory.empty() && !EndsWithSeparator(directory)) {
        // A directory of 79 characters has no room for its backslash.
        if (directory.size() == kMaxNameLength) return false;
        directory += '\\';
      }
      s.SV = directory;
      return true;
    }
    case kOptEX: {
      std::string extension = Cut(value, kMaxExtension);
      if (extension.empty()) {
        extension = ".VDT";
      } else if (extension.front() != '.') {
        extension = Cut("." + extension, kMaxExtension);
      }
      s.EX = extension;
      return true;
    }
    case kOptCGT: {
      uint16_t number = 0;
      if (!ReadWordField(value, 1, number, 0) || number == 0) return false;
      const std::string field = GetField(value, 2, false);
      std::string text;
      if (field.empty() || !ParseLiteral(field, kMaxTextLength, text)) return false;
      s.text_table.entries.insert(s.text_table.entries.begin(), TextEntry{number, text});
      return true;
    }
    case kOptGT: return StoreTextReference(value, s.text_table, s.GT);
    case kOptGTP: return StoreTextReference(value, s.text_table, s.GTP);
    case kOptM0: return StoreLiteralText(value, s.M0, "");
    case kOptJCP: return StoreLiteralText(value, s.JCP, "");
    case kOptJPA: return StoreLiteralText(value, s.JPA, kDefaultJpa);
    case kOptJEX: {
      const std::string field = GetField(value, 1, false);
      s.JEX = field.empty() ? std::string(kDefaultJex) : Cut(field, kMaxTextLength);
      return true;
    }
    case kOptPAR: return StoreLineFormat(value, s);
    default: return StoreNumericFields(option, value, s);
  }
}

void SetMode(uint16_t option, bool on, Settings& s) {
  if (!on) {
    s.mode = ConversionMode::Semigraphic;
    return;
  }
  switch (option) {
    case kOptD: s.mode = ConversionMode::Drcs; break;
    case kOptPCX: s.mode = ConversionMode::PcxResave; break;
    case kOptENV: s.mode = ConversionMode::SendFile; break;
    case kOptJ: s.mode = ConversionMode::Photo; s.photo_submode = 0; break;
    case kOptJJ: s.mode = ConversionMode::Photo; s.photo_submode = 1; break;
    case kOptJV: s.mode = ConversionMode::Photo; s.photo_submode = 2; break;
    default: break;
  }
}

bool IsModeOption(uint16_t option) {
  return option == kOptD || option == kOptPCX || option == kOptENV || option == kOptJ ||
         option == kOptJJ || option == kOptJV;
}

// Reads an option file line by line while there is no error.
void ApplyOptionFile(platform::DosFile& file, const std::string& opened_name,
                     OptionFileLocation location, bool from_program_file, bool names_allowed,
                     Settings& settings, ParseState& state) {
  state.option_file_name = opened_name;
  state.may_name_program = MayNameProgram(location, from_program_file);
  state.options_ended = false;  // a "--" holds to the end of its own file
  std::string line;
  while (!state.error && platform::ReadTextLine(file, line)) {
    ProcessItemLine(line, from_program_file, names_allowed, settings, state);
  }
  platform::CloseFile(file);
  state.option_file_name.clear();
  state.may_name_program = true;
  state.options_ended = false;
}

// An item that would name a program to run, in a file that may not: it is
// left out, and standard error says so.
void WarnIgnoredProgram(std::string_view keyword, const ParseState& state) {
  platform::ConsoleWriteError("miralux: " + platform::Cp437ToUtf8(state.option_file_name) + ": /" +
                              std::string(keyword) +
                              " ignored: a program to run is taken only from the command line "
                              "and the program's own option file");
}

}  // namespace

void ReportOptionError(std::string_view message, ParseState& state) {
  std::string line(message);
  line += " =>   ";
  line += state.current_item;
  line += "   ... ";
  if (state.option_file_name.empty()) {
    line += "sur la ligne de commandes";
  } else {
    line += "dans '" + state.option_file_name + "'";
  }
  platform::ConsoleWriteLine(line);
  state.error = true;
}

void ApplyOption(std::string_view key, OptionKind kind, bool on, std::string_view value,
                 bool from_program_file, Settings& settings, ParseState& state) {
  const uint16_t option = FindOption(UpperCase(key));
  if (option == 0) {
    ReportOptionError(kUnknownOption, state);
    return;
  }
  const OptionKind entry_kind = kOptionTable[option - 1].kind;
  const bool flag_for_switch = kind == OptionKind::Flag && entry_kind == OptionKind::Switch;
  if (kind != entry_kind && !flag_for_switch) {
    ReportOptionError(kMisusedOption, state);
    return;
  }
  if (kOptionTable[option - 1].names_program && !state.may_name_program) {
    WarnIgnoredProgram(kOptionTable[option - 1].keyword, state);
    return;
  }
  if (state.action != Action::Convert) {
    RecordItem(state.recorded, Cut(state.current_item, kMaxTextLength), option, from_program_file);
  }
  switch (entry_kind) {
    case OptionKind::Switch:
      if (IsModeOption(option)) {
        SetMode(option, on, settings);
      } else if (option == kOptDG) {
        settings.DG = on ? 1 : 0;
        if (on) settings.mode = ConversionMode::Drcs;  // the greys are a way of drawing DRCS
      } else {
        *SwitchField(option, settings) = on ? 1 : 0;
      }
      return;
    case OptionKind::Flag:
      settings.line_format = option == kOpt7B   ? kLineFormat7E1
                             : option == kOpt8B ? kLineFormat8N1
                                                : kLineFormatDetect;
      return;
    case OptionKind::Value:
      if (!StoreValue(option, value, settings)) ReportOptionError(kBadSyntax, state);
      return;
  }
}

bool IsOptionItem(std::string_view item) {
  if (item.empty() || item.front() != '/') return false;
  const std::string_view key = item.substr(1, item.find_first_of("=:+-", 1) - 1);
  return key.find('/') == std::string_view::npos;
}

void ProcessItemLine(std::string_view line, bool from_program_file, bool names_allowed,
                     Settings& settings, ParseState& state) {
  for (int n = 1; !state.error; ++n) {
    const std::string item = GetField(line, n, true);
    if (item.empty()) return;
    state.current_item = item;
    if (item == kEndOfOptions && !state.options_ended) {
      state.options_ended = true;
      continue;
    }
    if (state.options_ended || !IsOptionItem(item)) {
      if (!names_allowed) {
        ReportOptionError(kBadSyntax, state);
      } else if (state.output_argument == 0) {
        // A name with spaces is saved between quotes.
        std::string name = item;
        if (name.front() == '\'' && !ParseLiteral(item, kMaxTextLength, name)) name = item;
        settings.PcxName = Cut(name, kMaxNameLength);
        settings.given_picture = platform::Cp437ToUtf8(name);
      }
      continue;
    }
    const OptionItem option = SplitOptionItem(item);
    ApplyOption(option.key, option.kind, option.on, option.value, from_program_file, settings, state);
  }
}

OptionItem SplitOptionItem(std::string_view item) {
  OptionItem option;
  std::string_view key;
  if (item.size() > 1 && (item.back() == '+' || item.back() == '-')) {
    key = item.substr(1, item.size() - 2);
    option.kind = OptionKind::Switch;
    option.on = item.back() == '+';
  } else {
    std::size_t p = item.find('=');
    if (p == std::string_view::npos) p = item.find(':');
    if (p == std::string_view::npos) {
      key = item.substr(1);
      option.kind = OptionKind::Flag;
    } else {
      key = item.substr(1, p - 1);
      option.value = item.substr(p + 1);
    }
  }
  option.key = Cut(key, kMaxKeyLength);
  return option;
}

void NormaliseNames(Settings& settings) {
  const FileNameParts picture = SplitFileName(settings.PcxName);
  if (picture.name.empty()) {
    settings.PcxName.clear();
  } else {
    const std::string extension = picture.extension.empty() ? ".PCX" : picture.extension;
    settings.PcxName = Cut(picture.directory + picture.name + extension, kMaxNameLength);
  }
  if (settings.OutputBase.empty()) {
    settings.OutputBase = Cut(settings.SV + picture.name, kMaxNameLength);
  } else {
    FileNameParts output = SplitFileName(settings.OutputBase);
    if (output.name.empty()) output.name = picture.name;
    if (!output.extension.empty()) settings.EX = output.extension;
    if (output.directory.empty()) output.directory = settings.SV;
    settings.OutputBase = Cut(output.directory + output.name, kMaxNameLength);
  }
  settings.EX = UpperCase(settings.EX);
  settings.OutputBase = UpperCase(settings.OutputBase);
  settings.PcxName = UpperCase(settings.PcxName);
  SetLinuxNames(settings);
}

bool ParseCommandLine(const std::vector<std::string>& arguments, const std::string& start_name,
                      Settings& settings, ParseState& state, const std::vector<std::string>& linux_arguments) {
  state = ParseState{};
  // A name as the user typed it: the argument as the system gave it.
  const auto given = [&](std::size_t i) {
    return i < linux_arguments.size() ? linux_arguments[i] : platform::Cp437ToUtf8(arguments[i]);
  };
  // First pass: the names and the special items.
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const int number = static_cast<int>(i + 1);
    if (argument.empty()) continue;
    if (!options_ended) {
      if (argument == kEndOfOptions) {
        options_ended = true;
        continue;
      }
      // The usual forms of a Linux program, beside the program's own "/?".
      if (argument == kHelpItem || argument == kShortHelpItem) {
        state.help = true;
        continue;
      }
      if (argument == kVersionItem) {
        state.version = true;
        continue;
      }
      if (IsLongOptionForm(argument)) continue;  // refused in the second pass
    }
    if (options_ended || !IsOptionItem(argument)) {
      if (state.picture_argument == 0) {
        settings.PcxName = Cut(argument, kMaxNameLength);
        settings.given_picture = given(i);
        state.picture_argument = number;
      } else {
        settings.OutputBase = Cut(argument, kMaxNameLength);
        settings.given_output = given(i);
        state.output_argument = number;
      }
      continue;
    }
    const std::string upper = UpperCase(argument);
    if (upper == "/CFG" && state.cfg_argument == 0) {
      state.action = Action::SaveOptions;
      state.cfg_argument = number;
    } else if (upper == "/LST" && state.lst_argument == 0) {
      state.action = Action::ListOptions;
      state.lst_argument = number;
    } else if (upper == "/CZ" && state.cz_argument == 0) {
      state.cz_argument = number;
    } else if (upper == "/?") {
      state.help = true;
    }
  }
  if (state.help || state.version) return false;

  if (state.cz_argument == 0) {
    platform::DosFile file;
    // The program's own option file: its name, looked for in the current
    // directory, then in the directory it was started from.
    const std::string own_name = platform::Utf8ToCp437(SplitFileName(start_name).directory) +
                                 platform::ProgramBaseName(start_name);
    OptionFileLocation location = OptionFileLocation::None;
    const std::string opened = OpenOptionFile(own_name, true, file, &location);
    if (!opened.empty()) ApplyOptionFile(file, opened, location, true, false, settings, state);
    NormaliseNames(settings);
    if (!state.error && !settings.OutputBase.empty()) {
      const std::string picture_file = OpenPictureOptionFile(settings, file, &location);
      if (!picture_file.empty()) {
        ApplyOptionFile(file, picture_file, location, false, true, settings, state);
      }
    }
  }

  // Second pass: the arguments in order, without the names and special items.
  state.options_ended = false;
  for (std::size_t i = 0; i < arguments.size() && !state.error; ++i) {
    const int number = static_cast<int>(i + 1);
    if (number == state.picture_argument || number == state.output_argument ||
        number == state.cfg_argument || number == state.lst_argument ||
        number == state.cz_argument) {
      continue;
    }
    if (!state.options_ended && IsLongOptionForm(arguments[i])) {
      state.current_item = arguments[i];
      ReportOptionError(kUnknownOption, state);
      break;
    }
    ProcessItemLine(arguments[i], false, false, settings, state);
  }
  NormaliseNames(settings);
  return !state.error;
}

}  // namespace miralux
