#pragma once
// What one element of a page contributes to its links and places, whichever reader found the
// element: the HTML5 parser, or the quick scan of pages it reads the same way.

#include <gumbo.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "ebook-build/html_page_links.h"

namespace ebook {

struct TagAttribute {
  std::string_view name;   // lower case
  std::string_view value;  // character references decoded
  int line = 0;
  size_t offset = 0;  // where the value stands in the text read, for the page's order
};

// Gathers links and places element by element, in any order, and gives them in page order.
class PageLinkCollector {
 public:
  void element(GumboTag tag, bool html_namespace, const std::vector<TagAttribute>& attributes);
  void style_text(std::string_view css, int line, size_t offset);
  HtmlPageLinks finish();

 private:
  struct Placed {
    size_t offset;
    size_t order;
    PageLink link;
  };
  void add(size_t offset, PageLink link) {
    links_.push_back({offset, links_.size(), std::move(link)});
  }

  std::vector<Placed> links_;
  std::vector<Placed> anchors_;
  std::optional<Placed> base_;
};

}  // namespace ebook
