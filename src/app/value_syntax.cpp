#include "app/value_syntax.h"

#include <cctype>
#include <limits>

namespace miralux {
namespace {

constexpr char kQuote = '\'';
constexpr char kCodeMark = '#';
constexpr std::size_t kMaxNumberLength = 32;  // characters of a number, and of a #code
constexpr std::size_t kMaxFieldReadLength = 20;  // a numeric field is read from its first 20

bool IsSeparator(char c, bool space_mode) {
  return space_mode ? c == ' ' : (c == ',' || c == ':');
}

// Moves from pos to the next separator (or the end), quoted pieces whole.
std::size_t SkipToSeparator(std::string_view text, std::size_t pos, bool space_mode) {
  while (pos < text.size() && !IsSeparator(text[pos], space_mode)) {
    if (text[pos] != kQuote) {
      ++pos;
      continue;
    }
    ++pos;  // opening quote
    while (pos < text.size()) {
      if (text[pos] == kQuote) {
        if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
          pos += 2;  // a doubled quote stands for one and does not close
          continue;
        }
        ++pos;  // closing quote
        break;
      }
      ++pos;
    }
  }
  return pos;
}

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// Binary or hexadecimal digits into a 32-bit pattern: at least one digit, at
// most 32 significant bits.
bool ParsePattern(std::string_view digits, int bits_per_digit, uint32_t& pattern) {
  if (digits.empty()) return false;
  const int radix = 1 << bits_per_digit;
  uint64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c);
    if (digit < 0 || digit >= radix) return false;
    value = (value << bits_per_digit) | static_cast<uint64_t>(digit);
    if (value > std::numeric_limits<uint32_t>::max()) return false;
  }
  pattern = static_cast<uint32_t>(value);
  return true;
}

// Decimal form: blanks, an optional sign, then digits or "$" and hexadecimal
// digits; the value must fit a signed 32-bit integer.
bool ParseDecimal(std::string_view text, int32_t& value) {
  std::size_t pos = SkipSpaces(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int radix = 10;
  if (pos < text.size() && text[pos] == '$') {
    radix = 16;
    ++pos;
  }
  if (pos >= text.size()) return false;
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos]);
    if (digit < 0 || digit >= radix) return false;
    magnitude = magnitude * radix + digit;
    if (magnitude > kLimit) return false;
  }
  const int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signed_value);
  return true;
}

bool ParseInForm(std::string_view digits, char form, int32_t& value) {
  uint32_t pattern = 0;
  switch (form) {
    case 'B':
      if (!ParsePattern(digits, 1, pattern)) return false;
      break;
    case 'H':
      if (!ParsePattern(digits, 4, pattern)) return false;
      break;
    default:
      return ParseDecimal(digits, value);
  }
  value = static_cast<int32_t>(pattern);  // the 32-bit pattern, so FFFFFFFF is -1
  return true;
}

// The form a prefix or suffix character selects: 'B', 'H', 'D' or 0.
char FormOf(char c, bool prefix) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case '%':
      return prefix ? 'B' : 0;
    case '$':
      return prefix ? 'H' : 0;
    case '#':
      return prefix ? 'D' : 0;
    case 'B':
      return 'B';
    case 'H':
      return 'H';
    case 'D':
      return 'D';
    default:
      return 0;
  }
}

template <typename T>
bool ReadRangedField(std::string_view value, int n, T& destination, T fallback, int64_t low,
                     int64_t high) {
  const std::string field = GetField(value, n, false).substr(0, kMaxFieldReadLength);
  if (field.empty()) {
    destination = fallback;
    return true;
  }
  int32_t number = 0;
  if (!ParseNumber(field, number)) return false;
  if (number < low || number > high) return false;
  destination = static_cast<T>(number);
  return true;
}

}  // namespace

std::string GetField(std::string_view text, int n, bool space_mode) {
  std::size_t pos = 0;
  for (int field = 1; field < n; ++field) {
    if (space_mode) pos = SkipSpaces(text, pos);
    pos = SkipToSeparator(text, pos, space_mode);
    if (pos >= text.size()) return {};
    ++pos;  // the one separator
  }
  if (space_mode) pos = SkipSpaces(text, pos);
  const std::size_t end = SkipToSeparator(text, pos, space_mode);
  return std::string(text.substr(pos, end - pos)).substr(0, kMaxTextLength);
}

bool ParseNumber(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  if (const char form = FormOf(text.front(), true); form != 0) {
    return ParseInForm(text.substr(1), form, value);
  }
  if (const char form = FormOf(text.back(), false); form != 0) {
    return ParseInForm(text.substr(0, text.size() - 1), form, value);
  }
  return ParseDecimal(text, value);
}

bool ReadInt32Field(std::string_view value, int n, int32_t& destination, int32_t fallback) {
  return ReadRangedField<int32_t>(value, n, destination, fallback,
                                  std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
}

bool ReadByteField(std::string_view value, int n, uint8_t& destination, uint8_t fallback) {
  return ReadRangedField<uint8_t>(value, n, destination, fallback, 0, 255);
}

bool ReadWordField(std::string_view value, int n, uint16_t& destination, uint16_t fallback) {
  return ReadRangedField<uint16_t>(value, n, destination, fallback, 0, 65535);
}

bool ReadIntField(std::string_view value, int n, int16_t& destination, int16_t fallback) {
  return ReadRangedField<int16_t>(value, n, destination, fallback, -32768, 32767);
}

bool ReadSpeedField(std::string_view value, int n, uint8_t& destination, uint8_t fallback) {
  int32_t number = 0;
  if (!ReadInt32Field(value, n, number, -1)) return false;
  switch (number) {
    case -1:
      destination = fallback;
      return true;
    case 1: case 12: case 120: case 1200:
      destination = kSpeed1200;
      return true;
    case 4: case 48: case 480: case 4800:
      destination = kSpeed4800;
      return true;
    case 9: case 96: case 960: case 9600:
      destination = kSpeed9600;
      return true;
    default:
      return false;
  }
}

bool ParseLiteral(std::string_view text, std::size_t max_length, std::string& decoded) {
  std::string result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      ++pos;
      bool closed = false;
      while (pos < text.size()) {
        if (text[pos] == kQuote) {
          if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
            result += kQuote;
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        result += text[pos++];
      }
      if (!closed) return false;
    } else if (text[pos] == kCodeMark) {
      ++pos;
      const std::size_t end = text.find_first_of("'#", pos);
      const std::string_view code =
          text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
      int32_t number = 0;
      if (code.size() > kMaxNumberLength || !ParseNumber(code, number)) return false;
      if (number < 0 || number > 255) return false;
      result += static_cast<char>(number);
      pos += code.size();
    } else {
      return false;
    }
  }
  decoded = result.substr(0, max_length);
  return true;
}

bool LookupText(const TextTable& table, uint16_t number, std::optional<std::string>& text) {
  if (number == 0) {
    text.reset();
    return true;
  }
  for (const TextEntry& entry : table.entries) {
    if (entry.number == number) {
      text = entry.text;
      return true;
    }
  }
  return false;
}

bool TextFromLiteral(std::string_view literal, std::optional<std::string>& text) {
  if (literal.empty()) {
    text.reset();
    return true;
  }
  std::string decoded;
  if (!ParseLiteral(literal, kMaxTextLength, decoded)) return false;
  text = decoded;
  return true;
}

}  // namespace miralux
