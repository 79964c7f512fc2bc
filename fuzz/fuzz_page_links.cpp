// Arbitrary bytes read as a book's HTML page and as a style sheet: the links are found and
// resolved without a crash, a hang or a large allocation.
#include <cstdint>
#include <string_view>

#include "ebook-build/html_page_links.h"
#include "ebook-build/page_links.h"
#include "ebook-build/style_sheet_links.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const ebook::HtmlPageLinks page = ebook::ReadHtmlPage(text);
  for (const ebook::PageLink& link : page.links) {
    ebook::fuzz::Check(link.line >= 1);
    ebook::ResolvePageLink("DOCS/PAGE.HTM", link.target);
  }
  for (const ebook::PageLink& link : ebook::FindStyleSheetLinks(text)) {
    ebook::fuzz::Check(link.line >= 1);
    ebook::ResolvePageLink("CSS/SITE.CSS", link.target);
  }
  return 0;
}
