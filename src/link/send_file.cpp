#include "link/send_file.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "link/serial_driver.h"
#include "link/tick_counter.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/pc_timer_tick.h"
#include "platform/spinner.h"
#include "platform/system_reason.h"

namespace miralux {
namespace {

constexpr std::size_t kBlockSize = 255;    // bytes read and queued at a time
constexpr uint16_t kPacingThreshold = 10;  // queue the next block below this many pending bytes
constexpr int32_t kSpinnerTicks = 9;

// What stopped a sending before the end of the file.
enum class Stop : uint8_t { None, ReadFailed, TerminalLost };

// A number right-aligned in three characters.
std::string RightAligned3(int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

}  // namespace

bool SendFile(Settings& settings, MinitelLink& link) {
  if (settings.C.port == 0) {
    platform::ConsoleWriteLine("Utilis\x82 l'option /C=... pour d\x82" "finir une voie de communication.");
    return false;
  }
  OpenLink(settings, link);

  const std::string name = settings.OutputBase + settings.EX;  // as the console shows it
  platform::DosFile file;
  if (!platform::OpenNamedFile(OutputFile(settings), file)) {
    const int reason = errno;
    platform::ConsoleWriteLine("Impossible d'ouvrir '" + name + "'");
    platform::WriteNamedFileReason(OutputFile(settings), reason, platform::NameUse::kRead);
    CloseLink(link);
    return false;
  }
  const int64_t size = platform::FileSize(file);
  platform::ConsoleWriteLine("Envoi de '" + name + "' (" + std::to_string(size < 0 ? 0 : size) + " octets)");
  platform::ConsoleWrite("Codes envoy\x82s ... ");

  int64_t sent = 0;
  uint8_t spin = 0;
  char block[kBlockSize];
  Stop stop = Stop::None;
  int read_reason = 0;  // the system's reason of a failed read
  for (;;) {
    const int64_t got = platform::ReadFile(file, block, kBlockSize);
    if (got < 0) {
      stop = Stop::ReadFailed;
      read_reason = errno;
    }
    if (got <= 0) break;
    sent += got;
    WriteLink(link, std::string_view(block, static_cast<std::size_t>(got)));

    int32_t next_step = 0;
    // 64-bit: the product would overflow 32 bits for files above 21 MB.
    const int64_t percent = size > 0 ? (sent - got) * 100 / size : 0;
    platform::ConsoleWrite(RightAligned3(percent) + "%   ");
    for (;;) {
      const uint16_t pending = TransmitPending(link.port);
      if (ReadTicks() >= next_step) {
        spin = static_cast<uint8_t>((spin + 1) % 4);
        next_step = ReadTicks() + kSpinnerTicks;
        const char step[2] = {'\b', platform::kSpinnerChars[spin]};
        platform::ConsoleWrite(std::string_view(step, 2));
      }
      if (pending <= kPacingThreshold) break;
      platform::PauseBetweenPolls();
    }
    platform::ConsoleWrite(" \b\b\b\b\b\b\b\b");  // back to the start of the percentage
    if (!TerminalConnected(link.port)) {
      stop = Stop::TerminalLost;
      break;
    }
  }
  const std::string file_path = file.path;
  platform::CloseFile(file);
  platform::ClearConsoleLine();
  switch (stop) {
    case Stop::ReadFailed:
      platform::ConsoleWriteLine("Lecture de '" + name + "' impossible");
      platform::WriteSystemReason(file_path, read_reason);
      break;
    case Stop::TerminalLost: platform::ConsoleWriteLine("Liaison avec le minitel interrompue"); break;
    case Stop::None: platform::ConsoleWriteLine("Ok."); break;
  }
  CloseLink(link);
  return stop == Stop::None;
}

}  // namespace miralux
