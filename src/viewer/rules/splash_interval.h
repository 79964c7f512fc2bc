#pragma once
// The splash screen's timer interval from the text of its seconds record.

#include <cstdint>
#include <string_view>

namespace ebook {

// The platform's strict text-to-integer conversion: the whole text must be a whole number (an
// optional sign and decimal digits within the signed 32-bit range, or "$"/"0x"/"x" and up to eight
// hexadecimal digits), with nothing before or after it, not even a line break. Raises
// EConvertError "'<text>' is not a valid integer value" otherwise.
int32_t StrToInt(std::string_view text);

// Seconds x 1000 as an unsigned 32-bit count of milliseconds (a negative number of seconds wraps
// to a very long interval); 0 becomes 1. Raises what StrToInt raises.
uint32_t SplashIntervalMs(std::string_view seconds_text);

}  // namespace ebook
