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

void DiskError(platform::FileError error) {
  platform::ConsoleWriteLine("Erreur disque n\xF8 " + std::to_string(platform::DosErrorNumber(error)));
}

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
// every code through the sink. Returns the number of codes.
uint32_t WrapJpegFile(Conversion& conversion, platform::DosFile& jpeg, int64_t file_size, const Settings& settings) {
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
  for (;;) {
    const int64_t got = platform::ReadFile(jpeg, block, kReadBlock);
    if (got <= 0) break;  // the end, or a file that cannot be read further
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

bool SavePhotoPage(Conversion& conversion, const std::string& file_name) {
  // The page is written beside the old one and takes its place only when
  // complete: a failed save leaves the old page as it was.
  platform::ReplacingFile file;
  platform::FileError error = platform::FileError::None;
  if (!platform::BeginReplacement(file_name, file, &error)) {
    DiskError(error);
    return false;
  }
  platform::ConsoleWriteLine();
  errno = 0;
  CopyToFile(conversion.picture_codes, file);
  if (!platform::CommitReplacement(file)) {
    const int reason = errno;  // of the write, or of the step of the commit that failed
    platform::ConsoleWriteLine("Sauvegarde impossible");
    platform::WriteFileReason(file_name, reason);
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

bool WrapPhoto(Settings& settings, MinitelLink& link, std::string_view base_name) {
  OpenLink(settings, link);
  const std::string jpeg_name = PhotoJpegName(base_name);
  platform::DosFile jpeg;
  platform::FileError error = platform::FileError::None;
  if (!platform::OpenFile(jpeg_name, jpeg, &error)) {
    DiskError(error);
    CloseLink(link);
    return false;
  }
  const int64_t file_size = std::max<int64_t>(platform::FileSize(jpeg), 0);
  platform::ConsoleWriteLine("Traitement de " + jpeg_name + "  (" + std::to_string(file_size / kKilobyte) + " Ko)");

  Conversion conversion;
  CreateStream(conversion.picture_codes);
  conversion.live = [&link](std::string_view codes) { WriteLink(link, codes); };
  const uint32_t codes = WrapJpegFile(conversion, jpeg, file_size, settings);

  const std::string file_name = settings.OutputBase + settings.EX;
  platform::ConsoleWrite(std::to_string(codes) + " codes (" + DisplayTime(codes, DisplayRate(settings.RL)) +
                         "s) dans '" + file_name + "'");
  platform::CloseFile(jpeg);

  bool saved = true;
  if (settings.T != 0) {
    platform::ConsoleWriteLine(" \xC4\xC4\xC4 TEST \xC4\xC4\xC4");  // " ─── TEST ───"
  } else {
    saved = SavePhotoPage(conversion, file_name);
  }
  FreeStream(conversion.picture_codes);
  CloseLink(link);
  return saved;
}

bool ConvertPhoto(Settings& settings, Sampling& sampling, const RowSource& rows, MinitelLink& link,
                  std::string_view base_name) {
  ClampPhotoWindow(settings);
  switch (settings.photo_submode) {
    case kPhotoAllSteps:
      return ResavePcx(settings, sampling, rows, base_name) && RunConverter(settings, base_name) &&
             WrapPhoto(settings, link, base_name);
    case kPhotoConvertWrap:
      return RunConverter(settings, base_name) && WrapPhoto(settings, link, base_name);
    default:
      return WrapPhoto(settings, link, base_name);
  }
}

}  // namespace miralux
