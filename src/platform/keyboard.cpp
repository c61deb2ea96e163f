#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exit_chain.h"

namespace miralux::platform {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr int kSequenceGapMs = 30;  // bytes of one escape sequence arrive together

// Reads one byte; false at end of input or on an error.
bool ReadByte(unsigned char& byte) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) {
      CheckBreak();
      continue;
    }
    return false;
  }
}

bool MoreBytesSoon() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return ::poll(&fd, 1, kSequenceGapMs) > 0 && (fd.revents & POLLIN) != 0;
}

}  // namespace

void WaitKey() {
  CheckBreak();
  unsigned char byte = 0;
  if (!::isatty(STDIN_FILENO)) {
    ReadByte(byte);
    return;
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    ReadByte(byte);
    return;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // A break while waiting ends the program: the terminal gets its echo back.
  const ExitHookId restore =
      RegisterExitHook([saved] { ::tcsetattr(STDIN_FILENO, TCSANOW, &saved); });
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  if (ReadByte(byte) && byte == kEscape) {
    while (MoreBytesSoon() && ReadByte(byte)) {
    }
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  RemoveExitHook(restore);
  CheckBreak();
}

}  // namespace miralux::platform
