#include "miralux-studio/line_time.h"

#include "common/decimal_argument.h"

namespace miralux::studio {
namespace {

constexpr int32_t kLongestSeconds = 86400;  // a day
constexpr std::size_t kDecimals = 3;

}  // namespace

bool ParseSeconds(const std::string& text, int64_t& time_ms) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
  if (fraction.empty() || fraction.size() > kDecimals) return false;
  fraction.resize(kDecimals, '0');
  int32_t seconds = 0;
  int32_t thousandths = 0;
  if (!tools::ParseDecimal(whole, kLongestSeconds, seconds) ||
      !tools::ParseDecimal(fraction, 999, thousandths)) {
    return false;
  }
  time_ms = int64_t{seconds} * 1000 + thousandths;
  return true;
}

}  // namespace miralux::studio
