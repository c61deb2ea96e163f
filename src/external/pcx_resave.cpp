#include "external/pcx_resave.h"

#include <algorithm>
#include <string>
#include <vector>

#include "external/pcx_writer.h"
#include "external/working_files.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system_reason.h"

namespace miralux {
namespace {

constexpr uint8_t kSampleMask = 0x3F;  // samples are 6-bit grey levels
constexpr int64_t kKilobyte = 1024;

// The picture would be overwritten by its own re-save: say so and refuse.
bool PictureIsWorkingFile(const Settings& settings, const std::string& final_name) {
  if (!platform::IsSameNamedFile(PictureFile(settings),
                                 platform::ResolveDosName(final_name, platform::NameUse::kWrite))) {
    return false;
  }
  // "Impossible de sauver sur l'image elle-même! (name)"
  platform::ConsoleWriteLine("Impossible de sauver sur l'image elle-m\x88me! (" + final_name + ")");
  return true;
}

// "r/h  (d/H)  ": the window row, and the picture line reached.
std::string ProgressText(int row, int height, const Sampling& sampling) {
  return std::to_string(row) + "/" + std::to_string(height) + "  (" + std::to_string(sampling.decoded_rows + 1) +
         "/" + std::to_string(sampling.source_rect.height) + ")  ";
}

}  // namespace

bool ResavePcx(const Settings& settings, Sampling& sampling, const RowSource& rows, std::string_view base_name,
               std::string_view private_path) {
  const std::string final_name = PhotoPictureName(base_name);
  // A private file is new in a directory of its own: it cannot be the picture.
  if (private_path.empty() && PictureIsWorkingFile(settings, final_name)) return false;

  PcxWriter writer;
  const bool begun = private_path.empty() ? CreatePcxWriter(writer, final_name)
                                          : CreatePcxWriterAtPath(writer, private_path);
  if (!begun) {
    platform::ConsoleWriteLine("Impossible de cr\x82" "er un fichier temporaire!");
    return false;
  }
  const int height = settings.M.height;
  // Every character row gives RD.y pixel lines (the setup allocates that many sample rows).
  const int lines_per_row = std::min<int>(settings.RD.y, static_cast<int>(sampling.sample_rows.size()));
  std::vector<uint8_t> line(sampling.target_width);
  platform::ConsoleWrite("Traitement ... Ligne n\xF8");  // "n°"
  for (int r = 0; r < height; ++r) {
    const std::string progress = ProgressText(r + 1, height, sampling);
    platform::ConsoleWrite(progress);
    rows();
    for (int k = 1; k <= lines_per_row; ++k) {
      const std::vector<uint8_t>& samples = SampleRow(sampling, k);
      for (std::size_t i = 0; i < line.size(); ++i) line[i] = samples[i] & kSampleMask;
      WritePcxLine(writer, line.data(), line.size());
    }
    platform::ConsoleWrite(std::string(progress.size(), '\b'));
  }
  platform::ClearConsoleLine();

  const auto lines = static_cast<uint16_t>(height * lines_per_row);
  // One rename replaces the old file: it stays whole until the new one takes
  // its name, and a broken picture is removed rather than kept.
  if (!FinishPcxWriter(writer, sampling.target_width, lines, GreyPalette64())) {
    platform::ConsoleWriteLine("Sauvegarde impossible");
    platform::WriteSystemReason(private_path.empty() ? platform::ResolveDosName(final_name, platform::NameUse::kWrite) : private_path,
                                writer.replacement.error_number);
    return false;
  }
  platform::ConsoleWriteLine("Fichier PCX cr\x82\x82: " + final_name + "  (" +
                             std::to_string(writer.size / kKilobyte) + " Ko)");
  return true;
}

}  // namespace miralux
