#include "settings/integer_text.h"

namespace ebook {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> ParseHexDigits(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t pattern = 0;
  for (char c : digits) {
    const int value = HexDigitValue(c);
    if (value < 0) return std::nullopt;
    pattern = (pattern << 4) | static_cast<uint32_t>(value);
  }
  return static_cast<int32_t>(pattern);
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // One past the largest magnitude: a longer run of digits stops here instead of overflowing.
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> ParseSettingInteger(std::string_view text) {
  if (text.starts_with('$')) return ParseHexDigits(text.substr(1));
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseHexDigits(text.substr(2));
  if (text.starts_with('x') || text.starts_with('X')) return ParseHexDigits(text.substr(1));
  return ParseDecimal(text);
}

}  // namespace ebook
