#include "minitel-sim/minitel_speeds.h"

namespace miralux::minitel_sim {

namespace {

struct LineRate {
  speed_t line_speed;
  int32_t baud;
};

// Every rate a Linux line may be set to with the standard termios codes.
constexpr LineRate kLineRates[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
    {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
    {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
    {B576000, 576000}, {B921600, 921600},
};

}  // namespace

const MinitelSpeed* FindSpeedByBaud(int32_t baud) {
  for (const MinitelSpeed& speed : kMinitelSpeeds) {
    if (speed.baud == baud) return &speed;
  }
  return nullptr;
}

const MinitelSpeed* FindSpeedByCode(uint8_t code) {
  for (const MinitelSpeed& speed : kMinitelSpeeds) {
    if (speed.code == code) return &speed;
  }
  return nullptr;
}

int32_t BaudOfLineSpeed(speed_t line_speed) {
  for (const LineRate& rate : kLineRates) {
    if (rate.line_speed == line_speed) return rate.baud;
  }
  return 0;
}

}  // namespace miralux::minitel_sim
