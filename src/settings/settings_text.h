#pragma once
// The settings record's INI-style text, parsed once and indexed for lookups.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "units/byte_text.h"

namespace ebook {

class SettingsText {
 public:
  // The text is trimmed of codes 0..32 and ends at its first NUL. Lines end at CR LF, and also at a
  // lone LF or a lone CR (books write CR LF; hand-edited texts may not); each keeps at most 4096
  // bytes and is trimmed. Empty and ";" lines are skipped, "[name]" opens a section, lines before
  // the first one are ignored, and "key=value" splits at the first "=".
  explicit SettingsText(std::string_view record_bytes);

  // The value of `key` in the last section named `section`, both compared without regard to ASCII
  // case; the last occurrence of the key counts. nullopt when the section or the key is missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

 private:
  using Keys = std::unordered_map<Bytes, Bytes>;  // lower-cased key -> value
  std::unordered_map<Bytes, Keys> sections_;      // lower-cased name -> its last section's keys
};

// The value; the default when the section or the key is missing. An empty value stays empty.
Bytes ReadSettingString(const SettingsText& text, std::string_view section, std::string_view key,
                        std::string_view default_value);

// The value converted by ParseSettingInteger; the default when missing or not an integer.
int32_t ReadSettingInteger(const SettingsText& text, std::string_view section, std::string_view key,
                           int32_t default_value);

// ReadSettingInteger with 0 or 1 as the default; true when the integer is not 0.
bool ReadSettingBool(const SettingsText& text, std::string_view section, std::string_view key,
                     bool default_value);

}  // namespace ebook
