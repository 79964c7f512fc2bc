#include "ebook-build/setting_line.h"

#include "ebook-build/setting_lines.h"
#include "units/byte_text.h"

namespace ebook {

int SettingLine(std::string_view text, std::string_view section, std::string_view key) {
  const Bytes wanted_section = LowerAsciiLetters(section);
  const Bytes wanted_key = LowerAsciiLetters(key);
  int found = 0;
  bool inside = false;
  for (const SettingLineEntry& entry : ReadSettingLines(text)) {
    if (entry.header) {
      inside = LowerAsciiLetters(entry.section) == wanted_section;
      // A later section of the same name hides the earlier ones.
      if (inside) found = 0;
    } else if (inside && LowerAsciiLetters(entry.key) == wanted_key) {
      found = entry.line;
    }
  }
  return found;
}

}  // namespace ebook
