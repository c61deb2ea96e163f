#include "minitel-sim/sim_log.h"

#include <unistd.h>

#include <cerrno>

#include "platform/replacing_file.h"

namespace miralux::minitel_sim {

namespace {

void WriteFully(int fd, const std::string& text) {
  std::size_t done = 0;
  while (fd >= 0 && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk loses the rest; the terminal goes on
    done += static_cast<std::size_t>(n);
  }
}

int CreateFile(const std::string& path, std::string& error) {
  int error_number = 0;
  const int fd = platform::OpenLogFile(path, error_number);
  if (fd < 0) error = "cannot create '" + path + "': " + platform::ReplacementFailure(error_number);
  return fd;
}

}  // namespace

bool OpenSimLog(const std::string& record_path, const std::string& journal_path, SimLog& log,
                std::string& error) {
  if (!record_path.empty()) {
    log.record_fd = CreateFile(record_path, error);
    if (log.record_fd < 0) return false;
  }
  if (journal_path == "-") {
    log.journal_fd = STDERR_FILENO;
  } else if (!journal_path.empty()) {
    log.journal_fd = CreateFile(journal_path, error);
    if (log.journal_fd < 0) {
      CloseSimLog(log);
      return false;
    }
    log.own_journal = true;
  }
  return true;
}

void CloseSimLog(SimLog& log) {
  if (log.record_fd >= 0) close(log.record_fd);
  if (log.own_journal) close(log.journal_fd);
  log = SimLog{};
}

void RecordBytes(SimLog& log, const std::string& bytes) { WriteFully(log.record_fd, bytes); }

void JournalBytes(SimLog& log, const char* kind, int32_t baud, const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line = std::string(kind) + " " + std::to_string(baud);
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    line += ' ';
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  JournalLine(log, line);
}

void JournalLine(SimLog& log, const std::string& line) { WriteFully(log.journal_fd, line + "\n"); }

}  // namespace miralux::minitel_sim
