#include "ebook-build/setting_line.h"

#include "units/byte_text.h"

namespace ebook {

int SettingLine(std::string_view text, std::string_view section, std::string_view key) {
  const Bytes wanted_section = LowerAsciiLetters(section);
  const Bytes wanted_key = LowerAsciiLetters(key);
  int found = 0;
  bool inside = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    // Lines end at LF, CR LF or a lone CR, as the viewer splits them.
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = TrimBlankAndControl(text.substr(0, end));
    size_t skip = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() &&
        text[end + 1] == '\n') {
      ++skip;
    }
    text.remove_prefix(skip);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      inside =
          LowerAsciiLetters(TrimBlankAndControl(line.substr(1, line.size() - 2))) == wanted_section;
      // A later section of the same name hides the earlier ones.
      if (inside) found = 0;
      continue;
    }
    const size_t equals = line.find('=');
    if (inside && equals != std::string_view::npos &&
        LowerAsciiLetters(TrimBlankAndControl(line.substr(0, equals))) == wanted_key) {
      found = number;
    }
  }
  return found;
}

}  // namespace ebook
