#include "platform/pc_line_backend.h"

namespace miralux::platform {

double BitRate(uint16_t divisor) {
  const double effective = divisor == 0 ? 65536.0 : divisor;
  return kUartBaseRate / effective;
}

MachineClock::duration CharacterTime(const LineSettings& settings) {
  const uint8_t lcr = settings.line_control;
  const int data_bits = 5 + (lcr & kLcrWordLengthMask);
  // Counted in half bits: 5-bit words with two stop bits get one and a half.
  int half_bits = 2 * (1 + data_bits);
  if ((lcr & kLcrParityEnable) != 0) half_bits += 2;
  if ((lcr & kLcrTwoStopBits) == 0) {
    half_bits += 2;
  } else {
    half_bits += data_bits == 5 ? 3 : 4;
  }
  const double seconds = half_bits / (2.0 * BitRate(settings.divisor));
  return std::chrono::duration_cast<MachineClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace miralux::platform
