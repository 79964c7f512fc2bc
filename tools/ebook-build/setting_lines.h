#pragma once
// The author's settings file line by line, as the viewer reads it (see settings/settings_text.h),
// with the line numbers an editor shows, so that a message can point at any section or key.

#include <string_view>
#include <vector>

namespace ebook {

struct SettingLineEntry {
  int line = 0;  // 1-based; CR LF, a lone LF and a lone CR each end one line
  bool header = false;
  std::string_view section;  // the header's name, or the section the key stands in (trimmed)
  bool in_section = false;   // false for lines before the first header, which the viewer ignores
  std::string_view key;      // trimmed; empty for a header
  std::string_view value;    // trimmed
};

// Headers and "key=value" lines; empty lines, ";" comments and lines without "=" are left out.
// The text ends at its first NUL, as for the viewer.
std::vector<SettingLineEntry> ReadSettingLines(std::string_view text);

}  // namespace ebook
