#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/settled_line.h"

namespace miralux::platform {
namespace {

ConsoleCapture* active_capture = nullptr;

// The line being written when progress is not shown.
SettledLine settled_line;

bool ChooseProgress() {
  const char* choice = std::getenv("MIRALUX_PROGRESS");
  if (choice != nullptr && std::strcmp(choice, "always") == 0) return true;
  if (choice != nullptr && std::strcmp(choice, "never") == 0) return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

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
  if (active_capture != nullptr) {
    active_capture->text_ += Cp437ToUtf8(text);
  } else if (ProgressShown()) {
    WriteAllToStdout(Cp437ToUtf8(text));
  } else {
    const std::string finished = SettleText(settled_line, text);
    if (!finished.empty()) WriteAllToStdout(Cp437ToUtf8(finished));
  }
}

bool ProgressShown() {
  static const bool chosen = ChooseProgress();
  return active_capture != nullptr || chosen;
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
  if (!ProgressShown()) {
    CheckBreak();
    EraseLine(settled_line);
    return;
  }
  ConsoleWrite("\r" + std::string(79, ' ') + "\r");
}

ConsoleCapture::ConsoleCapture() : previous_(active_capture) { active_capture = this; }

ConsoleCapture::~ConsoleCapture() { active_capture = previous_; }

}  // namespace miralux::platform
