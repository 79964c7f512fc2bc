#include "viewer/rules/bookmark_key.h"

#include "units/byte_text.h"

namespace ebook {

std::string BookmarkKeyName(std::string_view title, std::string_view enumber) {
  return std::string(TrimBlankAndControl(title)) + std::string(enumber);
}

namespace {

// The subkey comes from the book: it must stay one name below the top key, whatever it holds.
std::string OneKeyName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") {
    std::string dots;
    for (size_t i = 0; i < name.size(); ++i) dots += "%2E";
    return dots;
  }
  std::string out;
  for (const char c : name) {
    if (c == '%') {
      out += "%25";
    } else if (c == '/') {
      out += "%2F";
    } else if (c == '\\') {
      out += "%5C";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string BookmarkKeyPath(std::string_view title, std::string_view enumber) {
  return std::string(kBookmarkTopKey) + "/" + OneKeyName(BookmarkKeyName(title, enumber));
}

}  // namespace ebook
