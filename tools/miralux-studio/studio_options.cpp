#include "miralux-studio/studio_options.h"

#include "common/decimal_argument.h"

namespace miralux::studio {

const char kStudioUsage[] =
    "Usage: miralux-studio [--listen ADDRESS] [--port N] [--open] [--com N[,SPEED] | --com LINK[,SPEED]]\n"
    "Serves MIRALUX on a local web page: drop a picture, see the Minitel page it\n"
    "makes, tune it, download it or send it to the Minitel.\n"
    "  --listen ADDRESS  the address to listen on (default 127.0.0.1, this machine only)\n"
    "  --port N          the port (default 8040, or the next free one; 0: any free port)\n"
    "  --open            open the page in the browser\n"
    "  --com N[,SPEED]   send pages to the Minitel on COM N (default 1; MIRALUX_COMn\n"
    "                    names its device), at SPEED baud (1200, 4800 or 9600)\n"
    "  --com LINK[,SPEED]\n"
    "                    or to a Minitel on the network: tcp://HOST:PORT,\n"
    "                    ws://HOST:PORT/PATH, wss://..., tcp-listen://[ADDR]:PORT,\n"
    "                    ws-listen://[ADDR]:PORT\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

namespace {

constexpr int32_t kHighestPort = 65535;

}  // namespace

bool ParseStudioOptions(const std::vector<std::string>& arguments, StudioOptions& options, std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool has_value = false;
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name == "--open") {
      options.open = true;
      continue;
    }
    if (name != "--listen" && name != "--port" && name != "--com") {
      error = "unknown argument '" + arguments[i] + "'";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      value = arguments[++i];
    }
    if (name == "--listen") {
      if (value.empty()) {
        error = "--listen needs an address";
        return false;
      }
      options.listen = value;
    } else if (name == "--port") {
      int32_t port = 0;
      if (!tools::ParseDecimal(value, kHighestPort, port)) {
        error = "--port takes a number from 0 to 65535, not '" + value + "'";
        return false;
      }
      options.port = port;
      options.port_given = true;
    } else {
      std::string reason;
      if (!ParseSendTarget(value, options.com, reason)) {
        error = "--com: " + reason;
        return false;
      }
    }
  }
  return true;
}

}  // namespace miralux::studio
