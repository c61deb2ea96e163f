#include "platform/pc_terminal_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system_reason.h"

namespace miralux::platform {
namespace {

// Characters the kernel may hold for the device before the UART waits: about
// what a 16550's transmit FIFO holds, so that the ring's count stays truthful.
constexpr int kKernelQueueLimit = 16;

// How often a full kernel queue is looked at again.
constexpr auto kQueueRecheck = std::chrono::milliseconds(1);

struct TerminalSpeed {
  uint32_t baud;
  speed_t code;
};

constexpr TerminalSpeed kTerminalSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

const TerminalSpeed& NearestSpeed(uint16_t divisor) {
  const double rate = BitRate(divisor);
  const TerminalSpeed* best = &kTerminalSpeeds[0];
  double best_distance = INFINITY;
  for (const TerminalSpeed& speed : kTerminalSpeeds) {
    const double distance = std::fabs(std::log(rate / speed.baud));
    if (distance < best_distance) {
      best_distance = distance;
      best = &speed;
    }
  }
  return *best;
}

}  // namespace

std::string ComDevicePath(uint8_t com_number) {
  const std::string variable = "MIRALUX_COM" + std::to_string(com_number);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') return value;
  return "/dev/ttyS" + std::to_string(com_number - 1);
}

int ComDeviceReason(uint8_t com_number) {
  struct stat info {};
  return ::stat(ComDevicePath(com_number).c_str(), &info) == 0 ? 0 : errno;
}

uint32_t TerminalBaud(uint16_t divisor) { return NearestSpeed(divisor).baud; }

void ApplyLineSettings(const LineSettings& settings, termios& attributes) {
  const speed_t speed = NearestSpeed(settings.divisor).code;
  cfsetispeed(&attributes, speed);
  cfsetospeed(&attributes, speed);

  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  const uint8_t lcr = settings.line_control;
  attributes.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  attributes.c_cflag |= kSizes[lcr & kLcrWordLengthMask];
  if ((lcr & kLcrTwoStopBits) != 0) attributes.c_cflag |= CSTOPB;
  if ((lcr & kLcrParityEnable) != 0) {
    attributes.c_cflag |= PARENB;
    // The 8250's "even" bit clear means odd parity, or mark with stick parity;
    // Linux's PARODD with CMSPAR is mark as well.
    if ((lcr & kLcrEvenParity) == 0) attributes.c_cflag |= PARODD;
    if ((lcr & kLcrStickParity) != 0) attributes.c_cflag |= CMSPAR;
  }
}

TerminalLine::~TerminalLine() { Close(); }

bool TerminalLine::Open(const LineSettings& settings) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    WriteSystemReason(path_, errno);
    return false;
  }
  if (!SetAttributes(settings)) {
    WriteSystemReason(path_, errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  hung_up_ = false;
  refusal_ = Refusal::kNone;
  input_count_ = input_next_ = 0;
  return true;
}

void TerminalLine::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TerminalLine::SetAttributes(const LineSettings& settings) {
  termios attributes{};
  if (tcgetattr(fd_, &attributes) != 0) return false;
  cfmakeraw(&attributes);
  attributes.c_cflag |= CLOCAL | CREAD;
  attributes.c_cflag &= ~CRTSCTS;
  ApplyLineSettings(settings, attributes);
  if (tcsetattr(fd_, TCSANOW, &attributes) == 0) return true;
  // A pseudo-terminal keeps the speed but not the character format, and the
  // C library then reports the request as refused: the speed is what counts.
  const int error = errno;
  termios applied{};
  if (error == EINVAL && tcgetattr(fd_, &applied) == 0 && cfgetospeed(&applied) == cfgetospeed(&attributes)) {
    return true;
  }
  errno = error;
  return false;
}

void TerminalLine::Configure(const LineSettings& settings) {
  if (fd_ >= 0 && !SetAttributes(settings)) WriteSystemReason(path_, errno);
}

bool TerminalLine::Transmit(uint8_t byte, const LineSettings&, MachineTime) {
  if (fd_ < 0 || hung_up_) return true;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued >= kKernelQueueLimit) {
    refusal_ = Refusal::kQueueFull;
    return false;
  }
  const ssize_t written = ::write(fd_, &byte, 1);
  if (written == 1) {
    refusal_ = Refusal::kNone;
    return true;
  }
  if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
    refusal_ = Refusal::kWouldBlock;
    return false;
  }
  HangUp();
  return true;
}

std::optional<WireByte> TerminalLine::Receive(const LineSettings&, MachineTime) {
  if (fd_ < 0) return std::nullopt;
  if (input_next_ == input_count_ && !hung_up_) {
    const ssize_t got = ::read(fd_, input_, sizeof input_);
    if (got > 0) {
      input_count_ = static_cast<int>(got);
      input_next_ = 0;
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      HangUp();
    }
  }
  if (input_next_ == input_count_) return std::nullopt;
  return WireByte{input_[input_next_++], false};
}

void TerminalLine::PrepareWait(WaitSet& wait, bool wants_receive, bool wants_transmit) {
  if (fd_ < 0 || hung_up_) return;
  short events = 0;
  if (wants_receive) {
    if (input_next_ < input_count_) {
      wait.WakeAt(MachineNow());
    } else {
      events |= POLLIN;
    }
  }
  if (wants_transmit) {
    if (refusal_ == Refusal::kWouldBlock) {
      events |= POLLOUT;
    } else {
      wait.WakeAt(MachineNow() + kQueueRecheck);
    }
  }
  if (events != 0) wait.WatchFd(fd_, events);
}

}  // namespace miralux::platform
