#include "miralux-studio/studio_options.h"

#include "common/decimal_argument.h"

namespace miralux::studio {

const char kStudioUsage[] =
    "Usage: miralux-studio [--listen ADDRESS] [--port N] [--open] [--com N[,SPEED]]\n"
    "Serves MIRALUX on a local web page: drop a picture, see the Minitel page it\n"
    "makes, tune it, download it or send it to the Minitel.\n"
    "  --listen ADDRESS  the address to listen on (default 127.0.0.1, this machine only)\n"
    "  --port N          the port (default 8040, or the next free one; 0: any free port)\n"
    "  --open            open the page in the browser\n"
    "  --com N[,SPEED]   send pages to the Minitel on COM N (default 1; MIRALUX_COMn\n"
    "                    names its device), at SPEED baud (1200, 4800 or 9600)\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

namespace {

constexpr int32_t kHighestPort = 65535;

// N or N,SPEED, digits only: the value of /C the page is sent with.
bool IsComValue(const std::string& text) {
  const std::size_t comma = text.find(',');
  int32_t number = 0;
  if (!tools::ParseDecimal(text.substr(0, comma), 99, number) || number == 0) return false;
  if (comma == std::string::npos) return true;
  const std::string speed = text.substr(comma + 1);
  return speed == "1200" || speed == "4800" || speed == "9600";
}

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
      if (!IsComValue(value)) {
        error = "--com takes a port number and an optional speed (1, 2,4800), not '" + value + "'";
        return false;
      }
      options.com = value;
    }
  }
  return true;
}

}  // namespace miralux::studio
