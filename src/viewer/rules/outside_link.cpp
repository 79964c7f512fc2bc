#include "viewer/rules/outside_link.h"

#include "units/byte_text.h"

namespace ebook {

bool OpensOnTheDesktop(std::string_view address) {
  const Bytes lower = LowerAsciiLetters(address.substr(0, 13));
  if (lower.starts_with("http://ebook/")) return false;
  return lower.starts_with("http://") || lower.starts_with("https://") ||
         lower.starts_with("mailto:");
}

}  // namespace ebook
