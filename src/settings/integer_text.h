#pragma once
// The integer notation of settings values (and of colour texts).

#include <cstdint>
#include <optional>
#include <string_view>

namespace ebook {

// The whole text as a 32-bit integer: an optional sign and decimal digits within the signed range,
// or "$", "0x", "0X", "x" or "X" followed by 1 to 8 hexadecimal digits (no sign; the digits are the
// bit pattern, so "$FFFFFFFF" is -1). Anything else, blanks and the empty text included, is
// nullopt.
std::optional<int32_t> ParseSettingInteger(std::string_view text);

}  // namespace ebook
