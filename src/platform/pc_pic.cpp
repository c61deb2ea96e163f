#include "platform/pc_pic.h"

namespace miralux::platform {
namespace {

constexpr uint8_t kIcw1 = 0x10;      // command-port bit 4: initialisation word
constexpr uint8_t kOcw3 = 0x08;      // command-port bit 3 (with bit 4 clear): OCW3
constexpr uint8_t kOcw3ReadRegister = 0x02;
constexpr uint8_t kOcw3SelectIsr = 0x01;
constexpr uint8_t kOcw2Eoi = 0x20;
constexpr uint8_t kOcw2Specific = 0x40;

}  // namespace

uint8_t Pic8259::Read(uint16_t offset) {
  if (offset == 1) return mask_;
  return read_in_service_ ? in_service_ : requests_;
}

void Pic8259::Write(uint16_t offset, uint8_t value) {
  if (offset == 1) {
    mask_ = value;
    return;
  }
  if ((value & kIcw1) != 0) return;  // the BIOS has initialised the controller: ignored
  if ((value & kOcw3) != 0) {
    if ((value & kOcw3ReadRegister) != 0) read_in_service_ = (value & kOcw3SelectIsr) != 0;
    return;
  }
  if ((value & kOcw2Eoi) == 0) return;  // rotation commands are not modelled
  if ((value & kOcw2Specific) != 0) {
    in_service_ &= static_cast<uint8_t>(~(1u << (value & 0x07)));
    return;
  }
  // Non-specific: the highest-priority input in service ends.
  for (int input = 0; input < 8; ++input) {
    if ((in_service_ & (1u << input)) != 0) {
      in_service_ &= static_cast<uint8_t>(~(1u << input));
      return;
    }
  }
}

void Pic8259::SetInputs(uint8_t levels) {
  const uint8_t rising = levels & static_cast<uint8_t>(~levels_);
  requests_ |= rising;
  levels_ = levels;
}

int Pic8259::HighestRequest() const {
  for (int input = 0; input < 8; ++input) {
    const uint8_t bit = static_cast<uint8_t>(1u << input);
    if ((in_service_ & bit) != 0) return -1;
    if ((requests_ & bit) != 0 && (mask_ & bit) == 0) return input;
  }
  return -1;
}

void Pic8259::Acknowledge(int input) {
  const uint8_t bit = static_cast<uint8_t>(1u << input);
  requests_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
}

}  // namespace miralux::platform
