#pragma once

#include <cstddef>
#include <string_view>

namespace ebook {

// First occurrence of `needle` in `haystack` at or after `from`; npos when there is none.
size_t FindBytes(std::string_view haystack, std::string_view needle, size_t from = 0);

}  // namespace ebook
