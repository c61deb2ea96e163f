#include "minitel-sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "minitel-sim/minitel_speeds.h"

namespace miralux::minitel_sim {

bool OpenPtyLine(speed_t initial_speed, PtyLine& line, std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = nullptr;
  termios settings{};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr ||
      tcgetattr(master, &settings) != 0) {
    error = std::string("cannot prepare the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return false;
  }
  // A tcsetattr on the master sets the slave's settings.
  cfmakeraw(&settings);
  cfsetospeed(&settings, initial_speed);
  cfsetispeed(&settings, initial_speed);
  if (tcsetattr(master, TCSANOW, &settings) != 0 ||
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 ||
      fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
    error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return false;
  }
  line.master = master;
  line.device = name;
  line.initial = settings;
  return true;
}

void ResetPtyLine(PtyLine& line, speed_t speed) {
  termios settings = line.initial;
  cfsetospeed(&settings, speed);
  cfsetispeed(&settings, speed);
  tcsetattr(line.master, TCSANOW, &settings);
}

void ClosePtyLine(PtyLine& line) {
  if (line.master >= 0) close(line.master);
  line = PtyLine{};
}

int32_t LineBaud(const PtyLine& line) {
  termios settings{};
  if (tcgetattr(line.master, &settings) != 0) return 0;
  return BaudOfLineSpeed(cfgetospeed(&settings));
}

LineRead ReadPtyLine(PtyLine& line, std::string& bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(line.master, buffer, sizeof buffer);
    if (n > 0) {
      bytes.assign(buffer, static_cast<std::size_t>(n));
      return LineRead::kData;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return LineRead::kNothing;
    return LineRead::kClosed;  // EIO once the last holder of the slave has closed it
  }
}

namespace {

short LineEvents(const PtyLine& line) {
  pollfd entry{line.master, POLLIN, 0};
  return poll(&entry, 1, 0) > 0 ? entry.revents : 0;
}

}  // namespace

bool PtyLineHungUp(const PtyLine& line) { return (LineEvents(line) & POLLHUP) != 0; }

bool PtyLineHasInput(const PtyLine& line) { return (LineEvents(line) & POLLIN) != 0; }

std::size_t WritePtyLine(PtyLine& line, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(line.master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the other side's input is full, or the line closed
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace miralux::minitel_sim
