#include "link/minitel_link.h"

#include <array>
#include <string>

#include "link/link_sequences.h"
#include "link/serial_driver.h"
#include "link/speed_table.h"
#include "link/tick_counter.h"
#include "platform/console.h"
#include "platform/pc_machine.h"
#include "platform/pc_timer_tick.h"
#include "platform/spinner.h"

namespace miralux {
namespace {

constexpr uint8_t kSpeedCount = static_cast<uint8_t>(SpeedTable.size());
constexpr uint32_t kSpeedChangeSettleMs = 200;
constexpr int32_t kSpinnerTicks = 9;  // ticks between two spinner steps

void WriteSpinnerStep(uint8_t spin) {
  const char step[2] = {'\b', platform::kSpinnerChars[spin]};
  platform::ConsoleWrite(std::string_view(step, 2));
}

// Sends the speed command for a speed index and gives the terminal time to
// take the new speed.
void CommandSpeed(MinitelLink& link, uint8_t speed) {
  WriteAll(link, SpeedCommand(SpeedOf(speed).speed_code));
  WaitTransmitEmpty(link);
  DelayMs(kSpeedChangeSettleMs);
}

// Sends the probe at a speed index and waits for the terminal's reply.
bool ProbeAt(MinitelLink& link, uint8_t speed) {
  ClearReceive(link.port);
  ClearTransmit(link.port);
  SetDivisor(link.port, SpeedOf(speed).divisor);
  WriteAll(link, kProbe);
  WaitTransmitEmpty(link);
  const uint16_t timeout = ReplyTimeout(speed);
  return ReceiveReply(link, kProbeReply, timeout, static_cast<uint16_t>(4 * timeout));
}

}  // namespace

void WriteAll(MinitelLink& link, std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const std::size_t left = bytes.size() - taken;
    const uint16_t count = static_cast<uint16_t>(left > 0xFFFF ? 0xFFFF : left);
    const uint16_t accepted = WriteBytes(link.port, reinterpret_cast<const uint8_t*>(bytes.data() + taken), count);
    taken += accepted;
    if (accepted == 0) platform::PauseBetweenPolls();  // the ring is full: let it drain
  }
}

void WaitTransmitEmpty(MinitelLink& link) {
  while (TransmitPending(link.port) > 0) platform::PauseBetweenPolls();
}

void WriteLink(MinitelLink& link, std::string_view bytes) {
  if (link.open) WriteAll(link, bytes);
}

bool ReceiveReply(MinitelLink& link, std::string_view pattern, uint16_t byte_timeout, uint16_t total_timeout,
                  std::string* reply) {
  std::string received(pattern.size(), '\0');
  std::size_t matched = 0;
  const int32_t start = ReadTicks();
  while (matched < pattern.size()) {
    const int32_t byte_start = ReadTicks();
    uint8_t byte = 0;
    for (;;) {
      const int32_t now = ReadTicks();
      if (TicksBetween(byte_start, now) >= byte_timeout || TicksBetween(start, now) >= total_timeout) return false;
      if (ReadByte(link.port, byte)) {
        if (byte != 0x00) break;
        continue;  // fillers do not restart the byte timer
      }
      platform::PauseBetweenPolls();
    }
    ++matched;
    const uint8_t expected = static_cast<uint8_t>(pattern[matched - 1]);
    if (expected == kAnyByte || expected == byte) {
      received[matched - 1] = static_cast<char>(byte);
    } else {
      const uint8_t first = static_cast<uint8_t>(pattern[0]);
      matched = (first == kAnyByte || first == byte) ? 1 : 0;
      if (matched == 1) received[0] = static_cast<char>(byte);
    }
  }
  if (reply != nullptr) *reply = received;
  return true;
}

uint16_t ReplyTimeout(uint8_t speed) {
  // A reply of 4 bytes after 4 fillers, 18 ticks a second, at the speed's
  // characters per second, and 3 ticks of margin.
  const uint16_t rate = DisplayRate(speed);
  return static_cast<uint16_t>((4 + 4) * 18 / rate + 3);
}

int16_t DetectSpeed(Settings& settings, MinitelLink& link, uint8_t wanted) {
  if (platform::LineTraitsAt(link.port.base).own_speed) {
    // The far end keeps a speed of its own (a network link): the probe, at
    // the speed the link paces at, tells whether a terminal is there; no
    // speed is searched for or commanded.
    if (!ProbeAt(link, wanted)) return -1;
    settings.C.speed = wanted;
    return 0;
  }
  std::array<bool, kSpeedCount> tried{};
  uint8_t scan_position = 0;
  uint8_t current = wanted;
  int16_t attempts = 0;
  for (;;) {
    tried[current] = true;
    if (ProbeAt(link, current)) {
      if (current == wanted) {
        settings.C.speed = current;
        return attempts;
      }
      if (link.first_detected == kNoSpeed) link.first_detected = current;
      CommandSpeed(link, wanted);
      current = wanted;
    } else if (link.first_detected != kNoSpeed) {
      // The terminal answered before but not at the speed it was told to
      // take: ask for one step less, from where it was found.
      if (wanted == 0) return -1;
      --wanted;
      current = link.first_detected;
    } else {
      while (scan_position < kSpeedCount && tried[kSpeedSearchOrder[scan_position]]) ++scan_position;
      if (scan_position == kSpeedCount) return -1;
      current = kSpeedSearchOrder[scan_position];
    }
    ++attempts;
  }
}

int16_t DetectTerminal(Settings& settings, MinitelLink& link, uint8_t wanted) {
  if (settings.line_format != kLineFormatDetect) return DetectSpeed(settings, link, wanted);

  SetLineControl(link.port, kLineFormat7E1);
  int16_t result = DetectSpeed(settings, link, wanted);
  if (result >= 0) {
    settings.line_format = kLineFormat7E1;
    return result;
  }
  SetLineControl(link.port, kLineFormat8N1);
  result = DetectSpeed(settings, link, wanted);
  if (result >= 0) {
    settings.line_format = kLineFormat8N1;
    return static_cast<int16_t>(result + 1);
  }
  SetLineControl(link.port, kLineFormat7E1);
  return -1;
}

void OpenLink(Settings& settings, MinitelLink& link) {
  if (settings.C.port == 0 || link.open) return;
  const platform::LineTraits line = platform::LineTraitsAt(settings.C.base);
  if (settings.mode == ConversionMode::Photo && line.seven_bit_codes_only) {
    // The JPEG data of a photo page takes all 8 bits of its codes.
    platform::ConsoleWriteLine("Impossible d'ouvrir le comunication");
    platform::ConsoleWriteError("miralux: " + line.name +
                                ": a photo page is 8-bit data, which text frames do not carry (add ?binary to the name)");
    platform::ExitProgram(1);
  }
  if (settings.mode == ConversionMode::Photo && line.own_speed && settings.line_format == kLineFormatDetect) {
    // A network link carries the data bits of the format, and a photo page
    // is 8-bit data; its far end answers in any format, so none is searched.
    settings.line_format = kLineFormat8N1;
  }
  const uint8_t format = settings.line_format == kLineFormatDetect
                             ? kLineFormat7E1
                             : static_cast<uint8_t>(settings.line_format & 0xFF);
  if (!OpenPort(settings.C.base, settings.C.irq, SpeedOf(settings.C.speed).divisor, format, kLinkReceiveRing,
                settings.C.txsize, link.port)) {
    platform::ConsoleWriteLine("Impossible d'ouvrir le comunication");
    platform::ExitProgram(1);
  }
  link.open = true;
  link.exit_hook = platform::RegisterExitHook([&link] { LinkExitHook(link); });

  if (settings.SIL == 0) {
    platform::ConsoleWrite("D\x82tection du minitel ...  ");
    const uint8_t remembered = settings.C.speed;
    const int16_t result = DetectTerminal(settings, link, remembered);
    platform::ConsoleWrite("\b");
    if (result == -1) {
      platform::ConsoleWriteLine("NON DETECTE !!!   (Utilisez l'option /SIL)");
      SetDivisor(link.port, SpeedOf(settings.C.speed).divisor);
    } else if (settings.C.speed != remembered) {
      platform::ConsoleWriteLine("vitesse possible: " + std::to_string(BaudOf(settings.C.speed)) + " BAUDS");
    } else if (result > 0) {
      platform::ConsoleWriteLine("vitesse modifi\x82" "e: adaptation manuelle recommand\x82" "e");
    } else {
      platform::ClearConsoleLine();
    }
  }
  WriteLink(link, kOpeningSequence);
}

void RestoreTerminalSpeed(MinitelLink& link) {
  if (link.first_detected != kNoSpeed) CommandSpeed(link, link.first_detected);
}

void FlushLink(MinitelLink& link) {
  if (!link.open || TransmitPending(link.port) == 0) return;
  uint8_t spin = 0;
  int32_t next = 0;
  uint32_t steps = 0;
  while (TransmitPending(link.port) > 0) {
    if (ReadTicks() >= next) {
      spin = static_cast<uint8_t>((spin + 1) % 4);
      next = ReadTicks() + kSpinnerTicks;
      ++steps;
      // The text shows only when the output has not drained within a step.
      if (steps == 2) {
        platform::ClearConsoleLine();
        platform::ConsoleWrite("Vide tampon de communication ...  ");
      }
      if (steps >= 2) WriteSpinnerStep(spin);
    }
    platform::PauseBetweenPolls();
  }
  platform::ClearConsoleLine();
}

void CloseLink(MinitelLink& link) {
  if (!link.open) return;
  WriteLink(link, kClosingSequence);
  FlushLink(link);
  platform::RemoveExitHook(link.exit_hook);
  link.exit_hook = 0;
  RestoreTerminalSpeed(link);
  ClosePort(link.port);
  link.open = false;
}

void LinkExitHook(MinitelLink& link) {
  platform::RemoveExitHook(link.exit_hook);
  link.exit_hook = 0;
  ClearTransmit(link.port);
  CloseLink(link);
}

}  // namespace miralux
