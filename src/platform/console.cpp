#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/exit_chain.h"

namespace miralux::platform {
namespace {

ConsoleCapture* active_capture = nullptr;

void WriteAllToStdout(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed console loses the text, as DOS would
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  CheckBreak();
  const std::string utf8 = Cp437ToUtf8(text);
  if (active_capture != nullptr) {
    active_capture->text_ += utf8;
  } else {
    WriteAllToStdout(utf8);
  }
}

void ConsoleWriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  ConsoleWrite(line);
}

void ConsoleWriteError(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void ClearConsoleLine() {
  ConsoleWrite("\r" + std::string(79, ' ') + "\r");
}

ConsoleCapture::ConsoleCapture() : previous_(active_capture) { active_capture = this; }

ConsoleCapture::~ConsoleCapture() { active_capture = previous_; }

}  // namespace miralux::platform
