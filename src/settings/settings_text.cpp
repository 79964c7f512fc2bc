#include "settings/settings_text.h"

#include <algorithm>

#include "settings/integer_text.h"

namespace ebook {
namespace {

// Longer lines lose their tail; nothing is wrapped onto a following line.
constexpr size_t kMaxLineBytes = 4096;

// Calls `on_line` for each line of `text`, cut to kMaxLineBytes. Every CR and every LF ends a line:
// CR LF then yields an empty line between, which the parse skips like any empty line.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine on_line) {
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    on_line(text.substr(begin, std::min(end - begin, kMaxLineBytes)));
    begin = end + 1;
  }
}

}  // namespace

SettingsText::SettingsText(std::string_view record_bytes) {
  std::string_view text = TrimBlankAndControl(record_bytes);
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  Keys* current = nullptr;  // lines before the first header belong nowhere
  ForEachLine(text, [&](std::string_view raw) {
    const std::string_view line = TrimBlankAndControl(raw);
    if (line.empty() || line.front() == ';') return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // A repeated name opens a section of its own; only the last is ever searched, so the
      // earlier one's keys are dropped here.
      const std::string_view name = TrimBlankAndControl(line.substr(1, line.size() - 2));
      current = &sections_[LowerAsciiLetters(name)];
      current->clear();
      return;
    }
    if (current == nullptr) return;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;  // an entry without a key is never found
    const std::string_view key = TrimBlankAndControl(line.substr(0, equals));
    const std::string_view value = TrimBlankAndControl(line.substr(equals + 1));
    (*current)[LowerAsciiLetters(key)] = Bytes(value);  // the last occurrence counts
  });
}

std::optional<std::string_view> SettingsText::Find(std::string_view section,
                                                   std::string_view key) const {
  const auto found_section = sections_.find(LowerAsciiLetters(section));
  if (found_section == sections_.end()) return std::nullopt;
  const auto found_key = found_section->second.find(LowerAsciiLetters(key));
  if (found_key == found_section->second.end()) return std::nullopt;
  return std::string_view(found_key->second);
}

Bytes ReadSettingString(const SettingsText& text, std::string_view section, std::string_view key,
                        std::string_view default_value) {
  return Bytes(text.Find(section, key).value_or(default_value));
}

int32_t ReadSettingInteger(const SettingsText& text, std::string_view section, std::string_view key,
                           int32_t default_value) {
  const std::optional<std::string_view> value = text.Find(section, key);
  if (!value) return default_value;
  return ParseSettingInteger(*value).value_or(default_value);
}

bool ReadSettingBool(const SettingsText& text, std::string_view section, std::string_view key,
                     bool default_value) {
  return ReadSettingInteger(text, section, key, default_value ? 1 : 0) != 0;
}

}  // namespace ebook
