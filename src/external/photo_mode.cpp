#include "external/photo_mode.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "external/converter.h"
#include "external/photo_codes.h"
#include "external/working_files.h"
#include "link/display_time.h"
#include "link/speed_table.h"
#include "link/tick_counter.h"
#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/replacing_file.h"
#include "platform/spinner.h"
#include "platform/system_reason.h"
#include "videotex/code_stream.h"
#include "videotex/conversion.h"

namespace miralux {
namespace {

constexpr uint8_t kLastScreenRow = 24;
constexpr std::size_t kReadBlock = 255;       // JPEG bytes read at a time
constexpr uint16_t kCopyPiece = 8192;         // bytes copied to the output file at a time
constexpr int32_t kSpinnerTicks = 9;          // ticks between two spinner steps
constexpr int64_t kKilobyte = 1024;

void DiskError(uint16_t dos_error) {
  platform::ConsoleWriteLine("Erreur disque n\xF8 " + std::to_string(dos_error));
}

void DiskError(platform::FileError error) { DiskError(platform::DosErrorNumber(error)); }

// The percentage read before this block, right-aligned in 3 characters.
std::string Percentage(uint64_t before, int64_t file_size) {
  const uint64_t percent = file_size > 0 ? before * 100 / static_cast<uint64_t>(file_size) : 0;
  std::string text = std::to_string(percent);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text + "%   ";
}

// Copies the codes to the output file; false on a write error.
bool CopyToFile(CodeStream& stream, platform::ReplacingFile& file) {
  RewindStream(stream);
  uint8_t piece[kCopyPiece];
  for (uint16_t got; (got = ReadStream(stream, piece, kCopyPiece)) > 0;) {
    if (!platform::WriteReplacement(file, piece, got)) return false;
  }
  return true;
}

// Reads the JPEG file block by block, with the progress display, and sends
// every code through the sink. Returns the number of codes; `read_error`
// is the errno of a read that failed before the end (0 when none did).
uint32_t WrapJpegFile(Conversion& conversion, platform::DosFile& jpeg, int64_t file_size, const Settings& settings,
                      int& read_error) {
  platform::ConsoleWrite("Codes trait\x82s ... ");  // "Codes traités ... "
  std::string codes = PhotoLeadIn(settings);
  uint32_t count = static_cast<uint32_t>(codes.size());
  OutputSink(conversion, codes);

  JpegSegmentParser parser;
  platform::Spinner spinner;
  uint64_t bytes_read = 0;
  bool first_block = true;
  int32_t next_spin = 0;
  uint8_t block[kReadBlock];
  read_error = 0;
  for (;;) {
    const int64_t got = platform::ReadFile(jpeg, block, kReadBlock);
    if (got < 0) read_error = errno != 0 ? errno : EIO;
    if (got <= 0) break;
    bytes_read += static_cast<uint64_t>(got);
    codes.clear();
    for (int64_t i = 0; i < got; ++i) WrapJpegByte(parser, block[i], settings, codes);
    // The 32-bit count of codes wraps past 4 GB, as the counter it stands for.
    count += static_cast<uint32_t>(codes.size());
    OutputSink(conversion, codes);

    platform::ConsoleWrite(Percentage(bytes_read - static_cast<uint64_t>(got), file_size));
    const int32_t now = ReadTicks();
    if (first_block || TicksBetween(next_spin, now) >= 0) {
      first_block = false;
      next_spin = static_cast<int32_t>(static_cast<uint32_t>(now) + kSpinnerTicks);  // wraps as the counter
      platform::DrawSpinner(spinner);
    }
    platform::ConsoleWrite(" \b\b\b\b\b\b\b\b");
  }
  platform::ClearConsoleLine();
  return count;
}

bool SavePhotoPage(Conversion& conversion, const std::string& page_file) {
  // The page is written beside the old one and takes its place only when
  // complete: a failed save leaves the old page as it was.
  platform::ReplacingFile file;
  platform::FileError error = platform::FileError::None;
  if (!platform::BeginNamedReplacement(page_file, file, &error)) {
    DiskError(error);
    return false;
  }
  platform::ConsoleWriteLine();
  CopyToFile(conversion.picture_codes, file);
  if (!platform::CommitReplacement(file)) {
    platform::ConsoleWriteLine("Sauvegarde impossible");
    platform::WriteNamedFileReason(page_file, file.error_number);
    return false;
  }
  return true;
}

}  // namespace

void ClampPhotoWindow(Settings& settings) {
  auto& window = settings.M;
  if (window.row == 0) window.row = 1;
  if (window.height > kLastScreenRow) window.height = kLastScreenRow;
  if (window.row + window.height > kLastScreenRow) window.row = static_cast<uint8_t>(kLastScreenRow + 1 - window.height);
}

bool WrapPhoto(Settings& settings, MinitelLink& link, std::string_view base_name, const std::string& jpeg_path) {
  OpenLink(settings, link);
  const std::string jpeg_name = PhotoJpegName(base_name);
  platform::DosFile jpeg;
  platform::FileError error = platform::FileError::None;
  if (!platform::OpenPathFile(jpeg_path, jpeg, &error)) {
    DiskError(error);
    CloseLink(link);
    return false;
  }
  const int64_t file_size = std::max<int64_t>(platform::FileSize(jpeg), 0);
  platform::ConsoleWriteLine("Traitement de " + jpeg_name + "  (" + std::to_string(file_size / kKilobyte) + " Ko)");

  Conversion conversion;
  CreateStream(conversion.picture_codes);
  conversion.live = [&link](std::string_view codes) { WriteLink(link, codes); };
  int read_error = 0;
  const uint32_t codes = WrapJpegFile(conversion, jpeg, file_size, settings, read_error);
  if (read_error != 0) {
    // A page cut where the file could not be read further is no page: the
    // codes already sent stay sent, nothing is saved.
    platform::CloseFile(jpeg);
    DiskError(platform::DosErrorNumber(read_error));
    FreeStream(conversion.picture_codes);
    CloseLink(link);
    return false;
  }

  const std::string file_name = settings.OutputBase + settings.EX;
  platform::ConsoleWrite(std::to_string(codes) + " codes (" + DisplayTime(codes, DisplayRate(settings.RL)) +
                         "s) dans '" + file_name + "'");
  platform::CloseFile(jpeg);

  bool saved = true;
  if (settings.T != 0) {
    platform::ConsoleWriteLine(" \xC4\xC4\xC4 TEST \xC4\xC4\xC4");  // " ─── TEST ───"
  } else {
    saved = SavePhotoPage(conversion, OutputFile(settings));
  }
  FreeStream(conversion.picture_codes);
  CloseLink(link);
  return saved;
}

bool ConvertPhoto(Settings& settings, Sampling& sampling, const RowSource& rows, MinitelLink& link,
                  std::string_view base_name, platform::RunDirectory& working) {
  ClampPhotoWindow(settings);
  // The user's own files of the current directory, for the steps not run here.
  PhotoFiles files{platform::ResolveDosName(PhotoPictureName(base_name), platform::NameUse::kRead),
                   platform::ResolveDosName(PhotoJpegName(base_name), platform::NameUse::kRead)};
  if (settings.photo_submode != kPhotoWrapOnly) {
    files.jpeg = platform::RunDirectoryFile(working, PhotoJpegName(base_name));
    if (settings.photo_submode == kPhotoAllSteps) {
      files.picture = platform::RunDirectoryFile(working, PhotoPictureName(base_name));
    }
    if (files.jpeg.empty()) {
      platform::ConsoleWriteLine("Impossible de cr\x82" "er un fichier temporaire!");
      return false;
    }
  }
  switch (settings.photo_submode) {
    case kPhotoAllSteps:
      return ResavePcx(settings, sampling, rows, base_name, files.picture) && RunConverter(settings, files) &&
             WrapPhoto(settings, link, base_name, files.jpeg);
    case kPhotoConvertWrap:
      return RunConverter(settings, files) && WrapPhoto(settings, link, base_name, files.jpeg);
    default:
      return WrapPhoto(settings, link, base_name, files.jpeg);
  }
}

}  // namespace miralux
