#pragma once
// Which node of the table of contents stands for the page on screen, so that the tree can mark it
// whichever way the page was opened.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/toc_stream.h"
#include "units/byte_text.h"

namespace ebook {

// A page as the tree compares it: the record name (percent escapes undone, a-z upper-cased, no
// query) and the anchor.
struct PageKey {
  Bytes name;
  Bytes anchor;
  friend bool operator==(const PageKey&, const PageKey&) = default;
};

// From a node's page name as the book typed it ("Tutorial/Flow.html#loops", "a%20b.htm").
PageKey EntryKey(std::string_view page_name);
// From the name of the page on screen after the book's base address, already decoded, and its
// anchor.
PageKey ShownKey(std::string_view name, std::string_view anchor);

class TocPageIndex {
 public:
  // Every node with a page, in the tree's order (depth first).
  explicit TocPageIndex(const TocTree& tree);

  // The node to mark for a page: the first with its name and anchor; else the first of its name
  // without an anchor; else the first of its name; none when the contents do not hold the page.
  const TocNode* Find(const PageKey& page) const;

 private:
  std::unordered_map<Bytes, std::vector<std::pair<Bytes, const TocNode*>>> by_name_;
};

}  // namespace ebook
