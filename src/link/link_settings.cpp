#include "link/link_settings.h"

#include "platform/console.h"
#include "platform/pc_bios.h"
#include "platform/pc_com_line.h"

namespace miralux {
namespace {

constexpr uint8_t kHighestCom = 4;
constexpr uint8_t kHighestIrq = 15;

}  // namespace

bool ValidateLinkSettings(Settings& settings) {
  auto& c = settings.C;
  if (c.port == 0) return true;
  if (c.port > kHighestCom) {
    platform::ConsoleWriteLine("Num\x82ro de COM incorrecte");
    return false;
  }
  if (c.base == 0) {
    c.base = platform::ReadBiosDataWord(static_cast<uint16_t>(platform::kBiosComAddresses + (c.port - 1) * 2));
    if (c.base == 0) {
      platform::ConsoleWriteLine("Pas de carte s\x82rie");
      platform::WriteComLineReason(c.port);
      return false;
    }
  }
  if (c.irq == 0) {
    c.irq = kDefaultComIrq[c.port - 1];
  } else if (c.irq > kHighestIrq) {
    platform::ConsoleWriteLine("Irq invalide");
    return false;
  }
  return true;
}

}  // namespace miralux
