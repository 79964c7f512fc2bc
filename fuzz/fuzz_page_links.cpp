// Arbitrary bytes read as a book's HTML page and as a style sheet: the links are found and
// resolved without a crash, a hang or a large allocation, and the quick scan of plain pages gives
// what the parser gives whenever it takes a page.
#include <cstdint>
#include <string_view>

#include "ebook-build/html_page_links.h"
#include "ebook-build/html_simple_scan.h"
#include "ebook-build/page_links.h"
#include "ebook-build/style_sheet_links.h"
#include "fuzz_support.h"

namespace {

bool SameLinks(const ebook::HtmlPageLinks& a, const ebook::HtmlPageLinks& b) {
  if (a.links.size() != b.links.size() || a.anchors != b.anchors ||
      a.base.has_value() != b.base.has_value()) {
    return false;
  }
  for (size_t i = 0; i < a.links.size(); ++i) {
    if (a.links[i].target != b.links[i].target || a.links[i].line != b.links[i].line) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const ebook::HtmlPageLinks page = ebook::ReadHtmlPage(text);
  for (const ebook::PageLink& link : page.links) {
    ebook::fuzz::Check(link.line >= 1);
    ebook::ResolvePageLink("DOCS/PAGE.HTM", link.target);
  }
  ebook::PageLinkCollector collector;
  if (ebook::ScanPlainPage(text, collector)) {
    ebook::fuzz::Check(SameLinks(collector.finish(), ebook::ReadHtmlPageWithParser(text)));
  }
  for (const ebook::PageLink& link : ebook::FindStyleSheetLinks(text)) {
    ebook::fuzz::Check(link.line >= 1);
    ebook::ResolvePageLink("CSS/SITE.CSS", link.target);
  }
  return 0;
}
