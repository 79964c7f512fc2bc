#include "find_bytes.h"

#include <string.h>

namespace ebook {

size_t FindBytes(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size() || haystack.size() - from < needle.size())
    return std::string_view::npos;
  if (needle.empty()) return from;
  const void* hit =
      memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<size_t>(static_cast<const char*>(hit) - haystack.data());
}

}  // namespace ebook
