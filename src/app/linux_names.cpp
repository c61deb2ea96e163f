#include "app/linux_names.h"

#include "app/file_name.h"
#include "platform/cp437.h"

namespace miralux {
namespace {

constexpr const char* kPictureExtension = ".PCX";

// On the file system "\" stands for "/", as in every DOS name.
std::string WithLinuxSeparators(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// The code page 437 form of a name, when it has one for every character.
bool HasDosForm(std::string_view linux_name, std::string& dos_form) {
  dos_form = platform::Utf8ToCp437(linux_name);
  return platform::Cp437ToUtf8(dos_form) == linux_name;
}

// The DOS rules keep an output name, directory and name and extension, as
// it is: the output base (directory and name) within 79 characters, as the
// page's name is made of it and of its extension.
bool OutputFits(const std::string& directory, const std::string& name, const std::string& extension) {
  std::string dos_form;
  if (!HasDosForm(directory + name + extension, dos_form)) return false;
  const std::string dos_base = platform::Utf8ToCp437(directory + name);
  return dos_base.size() <= kMaxNameLength && platform::Utf8ToCp437(directory).size() <= kMaxDirectoryLength &&
         platform::Utf8ToCp437(name).size() <= kMaxBaseNameLength &&
         platform::Utf8ToCp437(extension).size() <= kMaxExtensionLength;
}

}  // namespace

bool FitsDosRules(std::string_view linux_name) {
  std::string dos_form;
  if (!HasDosForm(linux_name, dos_form) || dos_form.size() > kMaxNameLength) return false;
  const FileNameParts parts = SplitWholeFileName(dos_form);
  return parts.directory.size() <= kMaxDirectoryLength && parts.name.size() <= kMaxBaseNameLength &&
         parts.extension.size() <= kMaxExtensionLength;
}

void SetLinuxNames(Settings& settings) {
  settings.picture_file.clear();
  settings.output_stem.clear();
  settings.output_extension.clear();
  const std::string given =
      settings.given_picture.empty() ? platform::Cp437ToUtf8(settings.PcxName) : settings.given_picture;
  const FileNameParts picture = SplitWholeFileName(given);

  if (given == kStandardInputName) {
    settings.PcxName = std::string(kStandardInputName);
    settings.picture_file = std::string(kStandardInputName);
  } else if (!settings.PcxName.empty()) {
    const std::string completed = picture.extension.empty() ? given + kPictureExtension : given;
    settings.picture_file = WithLinuxSeparators(completed);
    if (!FitsDosRules(completed)) settings.PcxName = platform::Utf8ToCp437Keeping(completed);
  }

  const std::string shelf = platform::Cp437ToUtf8(settings.SV);
  std::string directory = shelf;
  std::string name = picture.name;
  std::string extension;
  if (!settings.given_output.empty()) {
    const FileNameParts output = SplitWholeFileName(settings.given_output);
    if (!output.directory.empty()) directory = output.directory;
    if (!output.name.empty()) name = output.name;
    extension = output.extension;
  }
  if (name.empty() || OutputFits(directory, name, extension)) {
    // The names the program has always given, in upper case.
    settings.output_stem = WithLinuxSeparators(platform::Cp437ToUtf8(settings.OutputBase));
    settings.output_extension = platform::Cp437ToUtf8(settings.EX);
    return;
  }
  settings.output_stem = WithLinuxSeparators(directory + name);
  settings.output_extension = extension.empty() ? platform::Cp437ToUtf8(settings.EX) : extension;
  settings.OutputBase = platform::Utf8ToCp437Keeping(directory + name);
  if (!extension.empty()) settings.EX = platform::Utf8ToCp437Keeping(extension);
}

}  // namespace miralux
