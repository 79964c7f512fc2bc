#include "ebook-build/setting_lines.h"

#include "units/byte_text.h"

namespace ebook {

std::vector<SettingLineEntry> ReadSettingLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<SettingLineEntry> entries;
  std::string_view section;
  bool in_section = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = TrimBlankAndControl(text.substr(0, end));
    size_t skip = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() &&
        text[end + 1] == '\n') {
      ++skip;
    }
    text.remove_prefix(skip);
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = TrimBlankAndControl(line.substr(1, line.size() - 2));
      in_section = true;
      entries.push_back({number, true, section, true, {}, {}});
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    entries.push_back({number, false, section, in_section,
                       TrimBlankAndControl(line.substr(0, equals)),
                       TrimBlankAndControl(line.substr(equals + 1))});
  }
  return entries;
}

}  // namespace ebook
