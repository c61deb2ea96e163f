#include "platform/pc_com_line.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/link_name.h"
#include "platform/pc_network_line.h"
#include "platform/pc_terminal_line.h"
#include "platform/system_reason.h"

namespace miralux::platform {
namespace {

constexpr uint32_t kDefaultListenSeconds = 60;
constexpr uint32_t kLongestListenSeconds = 86400;  // a day

std::string Problem(uint8_t com_number, LinkName& name) {
  std::string error;
  if (!ParseLinkName(ComDevicePath(com_number), name, error)) return error;
  const std::string refusal = ListenerRefusal(name, ListenAnyAllowed());
  if (!refusal.empty()) return name.text + ": " + refusal;
  return {};
}

}  // namespace

bool ListenAnyAllowed() {
  const char* value = std::getenv("MIRALUX_LISTEN_ANY");
  return value != nullptr && std::string(value) == "1";
}

NetworkOptions NetworkOptionsFromEnvironment() {
  NetworkOptions options;
  options.give_up = [] { return BreakRequested(); };
  options.listening = [](const std::string& where) { ConsoleWriteError("miralux: listening on " + where); };
  const char* value = std::getenv("MIRALUX_LISTEN_SECONDS");
  if (value == nullptr || *value == '\0') return options;
  const std::string text(value);
  uint32_t seconds = 0;
  bool valid = text.size() <= 5;
  for (char c : text) {
    if (c < '0' || c > '9') valid = false;
  }
  if (valid) seconds = static_cast<uint32_t>(std::stoul(text));
  if (!valid || seconds > kLongestListenSeconds) {
    ConsoleWriteError("miralux: MIRALUX_LISTEN_SECONDS='" + text + "' is not a number of seconds from 0 to " +
                      std::to_string(kLongestListenSeconds) + ": " + std::to_string(kDefaultListenSeconds) +
                      " s it is");
    seconds = kDefaultListenSeconds;
  }
  options.listen_time = std::chrono::seconds(seconds);
  return options;
}

std::shared_ptr<LineBackend> MakeComLine(uint8_t com_number) {
  LinkName name;
  if (!Problem(com_number, name).empty()) return nullptr;
  if (IsNetworkLink(name)) return std::make_shared<NetworkLine>(name, NetworkOptionsFromEnvironment());
  struct stat status {};
  if (::stat(name.device.c_str(), &status) != 0) return nullptr;
  return std::make_shared<TerminalLine>(name.device);
}

void WriteComLineReason(uint8_t com_number) {
  LinkName name;
  const std::string problem = Problem(com_number, name);
  if (!problem.empty()) {
    ConsoleWriteError("miralux: " + problem);
  } else if (!IsNetworkLink(name)) {
    WriteSystemReason(name.device, ComDeviceReason(com_number));
  }
}

}  // namespace miralux::platform
