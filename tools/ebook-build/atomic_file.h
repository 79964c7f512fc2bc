#pragma once
// Writing a file so that readers see the old file or the whole new one, never a part.

#include <string>
#include <string_view>

namespace ebook {

// Writes `bytes` to a fresh temporary file beside `path`, gives it `mode` and renames it over
// `path`. Raises EFCreateError(path) on any failure; the temporary file is then removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace ebook
