#pragma once
// The viewer loads its splash, logo and button pictures as Windows BMP files only; a picture that
// is anything else fails in front of the reader, so the builder refuses it.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

// Why `file` is not a BMP file whose headers agree with its size; nullopt when it is one.
std::optional<std::string> BmpProblem(std::string_view file);

}  // namespace ebook
