#include "viewer/bookmark_key.h"

#include "units/byte_text.h"

namespace ebook {

std::string BookmarkKeyName(std::string_view title, std::string_view enumber) {
  return std::string(TrimBlankAndControl(title)) + std::string(enumber);
}

std::string BookmarkKeyPath(std::string_view title, std::string_view enumber) {
  return std::string(kBookmarkTopKey) + "/" + BookmarkKeyName(title, enumber);
}

}  // namespace ebook
