#include "minitel-sim/sim_options.h"

#include "common/decimal_argument.h"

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

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& arguments, SimOptions& options,
                     std::string& error) {
  constexpr int32_t kLongestDelayMs = 600000;  // ten minutes
  constexpr int32_t kLongestIdleS = 86400;     // a day
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    const std::string value = has_value ? argument.substr(equals + 1) : "";
    if (!has_value && name == "--silent") {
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
