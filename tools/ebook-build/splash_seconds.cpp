#include "ebook-build/splash_seconds.h"

#include <string>

#include "units/errors.h"

namespace ebook {

Bytes SplashSecondsRecord(std::string_view text) {
  const std::string_view trimmed = TrimBlankAndControl(text);
  std::string_view digits = trimmed;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw EConvertError::NotAnInteger(std::string(trimmed));
  }
  const long long seconds = std::stoll(std::string(digits));
  // A negative time would keep the splash on screen for weeks.
  if (negative && seconds != 0) {
    throw EConvertError("the splash seconds " + std::string(trimmed) + " are negative");
  }
  if (seconds > kMaxSplashSeconds) {
    throw EConvertError("the splash seconds " + std::string(trimmed) + " are more than " +
                        std::to_string(kMaxSplashSeconds));
  }
  return std::to_string(seconds);
}

}  // namespace ebook
