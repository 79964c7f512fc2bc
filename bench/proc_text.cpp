#include "proc_text.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace ebook::bench {

std::optional<long> NumberField(std::string_view text, std::string_view key) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
      std::istringstream value{std::string(line.substr(key.size() + 1))};
      long number = 0;
      if (value >> number) return number;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace ebook::bench
