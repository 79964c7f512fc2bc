/*
 * Turns the items of a parsed list into outline entries that keep within the limits on depth, page
 * length and count. Each item is tested for depth first, then gets its page and caption, and only
 * then is held against the length and the count. What breaks a limit is left out or loses its
 * page, with a warning that names `place`.
 */
#include "ebook-build/import/nav_contents.h"

#include "controls/toc_stream.h"
#include "ebook-build/import/href_path.h"
#include "ebook-build/toc_outline_writer.h"

namespace ebook {

std::vector<OutlineEntry> NavContents(const std::vector<NavItem>& items,
                                      std::string_view document_path, const std::string& place,
                                      Diagnostics& diagnostics, int depth_offset) {
  std::vector<OutlineEntry> entries;
  bool reported_depth = false;
  for (const NavItem& item : items) {
    OutlineEntry entry;
    entry.depth = item.depth + depth_offset;
    if (entry.depth > kMaxOutlineDepth) {
      if (!reported_depth) {
        diagnostics.warning(place, "contents nested deeper than " +
                                       std::to_string(kMaxOutlineDepth) +
                                       " levels; the deeper entries are left out");
      }
      reported_depth = true;
      continue;
    }
    // A link that does not resolve leaves the page empty, so the item stays as a heading.
    if (!item.href.empty()) {
      if (const auto resolved = ResolveHref(document_path, item.href))
        entry.page = HrefReference(*resolved);
    }
    entry.caption = FitOutlineCaption(item.caption.empty() ? entry.page : item.caption);
    if (entry.caption.empty()) continue;
    // An item left out must not leave its children two levels below the entry before.
    if (const int deepest = entries.empty() ? depth_offset : entries.back().depth + 1;
        entry.depth > deepest)
      entry.depth = deepest;
    if (entry.page.size() > kTocSlotCapacity) {
      diagnostics.warning(place, "the contents entry '" + entry.caption +
                                     "' names a page longer than an entry holds; kept as a "
                                     "heading");
      // Cleared only after the caption was taken, so an item without words still shows its page.
      entry.page.clear();
    }
    // Tested before the push, so the warning comes only when a further entry would have been
    // added; the count is for this call alone.
    if (entries.size() == kMaxTocNodes) {
      diagnostics.warning(place, "more than " + std::to_string(kMaxTocNodes) +
                                     " contents entries; the rest are left out");
      break;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace ebook
