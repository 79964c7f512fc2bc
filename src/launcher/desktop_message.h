#pragma once
// Telling the reader why a portable book cannot start, before any window toolkit is there: on
// stderr, and in a box of the desktop's own message program when one is installed.

#include <string>

namespace ebook {

void ShowLauncherError(const std::string& text);

}  // namespace ebook
