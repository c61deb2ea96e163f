// Whole numbers in the companion programs' options: decimal digits only, no
// sign, no spaces.
#pragma once

#include <cstdint>
#include <string>

namespace miralux::tools {

// A number of one to nine digits, from 0 to `highest`; false for anything
// else (nine digits always fit 32 bits).
inline bool ParseDecimal(const std::string& text, int32_t highest, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result > highest) return false;
  value = result;
  return true;
}

}  // namespace miralux::tools
