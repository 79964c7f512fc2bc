#pragma once
// Where a setting stands in the author's settings file, so a message can point at its line.

#include <string_view>

namespace ebook {

// The 1-based line of the occurrence of `key` that the viewer reads (the last one in the last
// section named `section`, both without regard to ASCII case); 0 when there is none.
int SettingLine(std::string_view text, std::string_view section, std::string_view key);

}  // namespace ebook
