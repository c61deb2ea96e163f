#include "miralux-prep/prep_options.h"

#include <cstdint>
#include <optional>

#include "common/decimal_argument.h"

namespace miralux::prep {
namespace {

constexpr int kMaxWindowValue = 255;  // /M holds unsigned 8-bit values

std::optional<int> Number(std::string_view text, int high) {
  int32_t value = 0;
  if (!tools::ParseDecimal(std::string(text), high, value)) return std::nullopt;
  return value;
}

bool ParseWindow(std::string_view text, PrepWindow& window) {
  int values[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return false;
    const auto value = Number(text.substr(0, comma), kMaxWindowValue);
    if (!value) return false;
    values[i] = *value;
    text.remove_prefix(i < 3 ? comma + 1 : comma);
  }
  window = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace

bool ParsePrepOptions(const std::vector<std::string>& arguments, PrepOptions& options,
                      std::string& error) {
  std::vector<std::string> names;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      names.push_back(argument);
      continue;
    }
    // "--name=value" or "--name value" for the options that take one.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool takes_value = name == "--for" || name == "--window" || name == "--tones";
    std::optional<std::string> value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (takes_value) {
      if (i + 1 == arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      value = arguments[++i];
    }
    if (!takes_value && value && name != "--fit") {
      error = name + " takes no value";
      return false;
    }

    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--print-size") {
      options.print_size = true;
    } else if (name == "--colour") {
      options.colour = true;
    } else if (name == "--for") {
      if (*value == "semigraphic") {
        options.mode = PrepMode::Semigraphic;
      } else if (*value == "drcs") {
        options.mode = PrepMode::Drcs;
      } else {
        error = "--for: semigraphic or drcs, not '" + *value + "'";
        return false;
      }
    } else if (name == "--window") {
      if (!ParseWindow(*value, options.window)) {
        error = "--window: four numbers 0..255, COL,ROW,WIDTH,HEIGHT, not '" + *value + "'";
        return false;
      }
    } else if (name == "--tones") {
      if (*value == "minitel") {
        options.tones = ToneCurve::Minitel;
      } else if (*value == "linear") {
        options.tones = ToneCurve::Linear;
      } else {
        error = "--tones: minitel or linear, not '" + *value + "'";
        return false;
      }
    } else if (name == "--fit") {
      options.fit = FitMode::Fit;
      if (value) {
        const auto level = Number(*value, kLevels - 1);
        if (!level) {
          error = "--fit: a background level 0..7, not '" + *value + "'";
          return false;
        }
        options.background_level = *level;
      }
    } else if (name == "--fill") {
      options.fit = FitMode::Fill;
    } else if (name == "--stretch") {
      options.fit = FitMode::Stretch;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  if (options.help || options.version) return true;
  if (names.size() != 2) {
    error = names.size() < 2 ? "a picture and an output name are needed" : "too many names";
    return false;
  }
  options.input = names[0];
  options.output = names[1];
  if (options.print_size && options.output == "-") {
    error = "--print-size needs an output file: the standard output holds the picture";
    return false;
  }
  return true;
}

}  // namespace miralux::prep
