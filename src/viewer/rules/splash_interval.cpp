#include "viewer/rules/splash_interval.h"

#include <string>

#include "settings/integer_text.h"
#include "units/errors.h"

namespace ebook {

int32_t StrToInt(std::string_view text) {
  // The settings' integer notation is this same conversion; only the failure differs.
  std::optional<int32_t> value = ParseSettingInteger(text);
  if (!value) throw EConvertError::NotAnInteger(std::string(text));
  return *value;
}

uint32_t SplashIntervalMs(std::string_view seconds_text) {
  // Unsigned arithmetic: the product is taken modulo 2^32, as the 32-bit interval receives it.
  uint32_t interval = static_cast<uint32_t>(StrToInt(seconds_text)) * 1000u;
  return interval == 0 ? 1 : interval;
}

}  // namespace ebook
