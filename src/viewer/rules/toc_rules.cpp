#include "viewer/rules/toc_rules.h"

#include "controls/toc_stream.h"

namespace ebook {

int TocImageIndex(bool has_parent, bool expanded) {
  if (has_parent) return kPageImage;
  return expanded ? kOpenBookImage : kClosedBookImage;
}

std::optional<Bytes> TocPageURL(std::string_view base_url, const std::optional<Bytes>& data) {
  const std::optional<Bytes> name = TocPageName(data);
  if (!name) return std::nullopt;
  Bytes url(base_url);
  url += TrimBlankAndControl(*name);
  return url;
}

}  // namespace ebook
