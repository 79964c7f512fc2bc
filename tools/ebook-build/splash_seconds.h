#pragma once
// The splash seconds as the viewer reads them: a whole number, nothing after it, not even a line
// break. Authors' editors add line breaks, so the builder trims the text and stores the number.

#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// The viewer counts the splash time in 32-bit milliseconds.
inline constexpr long long kMaxSplashSeconds = 4294967;

// The record text for the author's seconds text: the decimal number alone. Raises EConvertError
// ("'%s' is not a valid integer value") when the trimmed text is not a whole number, and when the
// number is negative or above kMaxSplashSeconds.
Bytes SplashSecondsRecord(std::string_view text);

}  // namespace ebook
