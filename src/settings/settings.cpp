#include "settings/settings.h"

#include "platform/cp437.h"

namespace miralux {

std::string BuiltInText1() {
  static constexpr char kText[] = {0x22, 0x27, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3D,
                                   0x5C, 0x5F, 0x27, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
  return std::string(kText, sizeof kText);
}

std::string DefaultM0() {
  // "Téléchargement DRCS en cours", ESC, "H..." in code page 437 (é is 0x82).
  return std::string("T\x82l\x82" "chargement DRCS en cours") + '\x1B' + "H...";
}

namespace {

// A DOS name as a Linux name: "\\" stands for "/".
std::string LinuxFormOf(std::string_view dos_name) {
  std::string name = platform::Cp437ToUtf8(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

}  // namespace

std::string OutputStem(const Settings& settings) {
  return settings.output_stem.empty() ? LinuxFormOf(settings.OutputBase) : settings.output_stem;
}

std::string OutputFileWith(const Settings& settings, std::string_view extension) {
  return OutputStem(settings) + std::string(extension);
}

std::string OutputFile(const Settings& settings) {
  return OutputFileWith(settings, settings.output_stem.empty() ? LinuxFormOf(settings.EX)
                                                               : settings.output_extension);
}

std::string PictureFile(const Settings& settings) {
  return settings.picture_file.empty() ? LinuxFormOf(settings.PcxName) : settings.picture_file;
}

void SetStartValues(Settings& settings) {
  settings.CSI = kNotGiven;
  settings.OV = kNotGiven;
  settings.PcxName.clear();
  settings.OutputBase.clear();
  settings.given_picture.clear();
  settings.given_output.clear();
  settings.SV.clear();
  settings.EX = ".VDT";
  settings.G0 = {0, 94};
  settings.G1 = {0, 94};
  settings.M0 = DefaultM0();
  settings.JEX = kDefaultJex;
  settings.JPA = kDefaultJpa;
}

}  // namespace miralux
