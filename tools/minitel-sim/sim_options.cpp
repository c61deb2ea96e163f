#include "minitel-sim/sim_options.h"

#include "common/decimal_argument.h"
#include "platform/pc_com_line.h"

namespace miralux::minitel_sim {

const char kSimUsage[] =
    "Usage: minitel-sim [options]\n"
    "A virtual Minitel on a pseudo-terminal. The first line written is the\n"
    "terminal's device; give it to MIRALUX as MIRALUX_COMn.\n"
    "  --speed=BAUD       the terminal's speed: 300, 1200 (default), 4800 or 9600\n"
    "  --highest=BAUD     the fastest speed a speed command may set (default 9600)\n"
    "  --silent           never answer (commands are still obeyed)\n"
    "  --reply-delay=MS   take MS milliseconds to act on each command (default 0)\n"
    "  --record=FILE      write every byte received to FILE\n"
    "  --journal=FILE     write one line per event to FILE (- for standard error)\n"
    "  --idle-exit=S      end after S seconds without receiving anything\n"
    "  --exit-on-close    end when the other side closes the line\n"
    "  --screen=FILE.png  write the screen as a PNG picture each time the line closes\n"
    "  --listen URL       wait on the network instead, for one link after another:\n"
    "                     tcp://ADDR:PORT or ws://ADDR:PORT[/PATH][?binary] (port 0:\n"
    "                     any); the first line written is the URL to connect to\n"
    "  --connect URL      connect to a program that listens: tcp://HOST:PORT,\n"
    "                     ws://HOST:PORT/PATH or wss://...; ends when it closes\n"
    "  --help             show this text\n"
    "  --version          show the version\n";


namespace {

bool ParseSpeed(const std::string& name, const std::string& text, const MinitelSpeed*& speed,
                std::string& error) {
  int32_t baud = 0;
  const MinitelSpeed* found = tools::ParseDecimal(text, 9600, baud) ? FindSpeedByBaud(baud) : nullptr;
  if (found == nullptr) {
    error = name + " takes 300, 1200, 4800 or 9600, not '" + text + "'";
    return false;
  }
  speed = found;
  return true;
}

// Reads the URL of --listen or --connect into the network link it stands for.
bool ParseNetwork(const std::string& name, const std::string& url, platform::LinkName& network,
                  std::string& error) {
  if (network.kind != platform::LinkKind::kDevice) {
    error = "only one of --listen and --connect, once";
    return false;
  }
  const bool listen = name == "--listen";
  // The listening forms of the names are the connecting ones, read as a
  // listener's.
  std::string text = url;
  if (listen && text.starts_with("tcp://")) text = "tcp-listen://" + text.substr(6);
  if (listen && text.starts_with("ws://")) text = "ws-listen://" + text.substr(5);
  const bool known = listen ? text.starts_with("tcp-listen://") || text.starts_with("ws-listen://")
                            : text.starts_with("tcp://") || text.starts_with("ws://") || text.starts_with("wss://");
  if (!known) {
    error = name + " takes " + (listen ? "tcp://ADDR:PORT or ws://ADDR:PORT/PATH" : "tcp://, ws:// or wss://") +
            ", not '" + url + "'";
    return false;
  }
  if (!platform::ParseLinkName(text, network, error)) {
    error = name + ": " + error;
    network = {};
    return false;
  }
  const std::string refusal = platform::ListenerRefusal(network, platform::ListenAnyAllowed());
  if (!refusal.empty()) {
    error = name + ": " + refusal;
    return false;
  }
  network.text = url;
  return true;
}

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& arguments, SimOptions& options,
                     std::string& error) {
  constexpr int32_t kLongestDelayMs = 600000;  // ten minutes
  constexpr int32_t kLongestIdleS = 86400;     // a day
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    const std::string value = has_value ? argument.substr(equals + 1) : "";
    if (name == "--listen" || name == "--connect") {
      // The URL after "=" or as the next argument.
      if (!has_value && index + 1 == arguments.size()) {
        error = name + " needs a URL";
        return false;
      }
      if (!ParseNetwork(name, has_value ? value : arguments[++index], options.network, error)) return false;
    } else if (!has_value && name == "--silent") {
      options.silent = true;
    } else if (!has_value && name == "--exit-on-close") {
      options.exit_on_close = true;
    } else if (!has_value && name == "--help") {
      options.help = true;
    } else if (!has_value && name == "--version") {
      options.version = true;
    } else if (has_value && name == "--speed") {
      if (!ParseSpeed(name, value, options.speed, error)) return false;
    } else if (has_value && name == "--highest") {
      if (!ParseSpeed(name, value, options.highest, error)) return false;
    } else if (has_value && name == "--reply-delay") {
      if (!tools::ParseDecimal(value, kLongestDelayMs, options.reply_delay_ms)) {
        error = "--reply-delay takes milliseconds from 0 to 600000, not '" + value + "'";
        return false;
      }
    } else if (has_value && name == "--idle-exit") {
      if (!tools::ParseDecimal(value, kLongestIdleS, options.idle_exit_s)) {
        error = "--idle-exit takes seconds from 0 to 86400, not '" + value + "'";
        return false;
      }
    } else if (has_value && (name == "--record" || name == "--journal" || name == "--screen")) {
      if (value.empty()) {
        error = name + " needs a file name";
        return false;
      }
      (name == "--record" ? options.record_path
       : name == "--journal" ? options.journal_path
                             : options.screen_path) = value;
    } else {
      error = "unknown option '" + argument + "'";
      return false;
    }
  }
  if (options.speed->baud > options.highest->baud) {
    error = "the speed (" + std::to_string(options.speed->baud) + ") is above the highest speed (" +
            std::to_string(options.highest->baud) + ")";
    return false;
  }
  return true;
}

}  // namespace miralux::minitel_sim
