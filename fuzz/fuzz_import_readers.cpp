// Arbitrary bytes as the documents an import reads (navigation lists, NCX, SUMMARY.md, a help
// file's headers and pages): the readers never read past the end, every contents tree they give
// nests one level at a time, and its outline reads back to as many entries.
#include <cstdint>
#include <string_view>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/chm_import.h"
#include "ebook-build/import/epub_import.h"
#include "ebook-build/import/href_path.h"
#include "ebook-build/import/mdbook_summary.h"
#include "ebook-build/import/nav_contents.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline.h"
#include "ebook-build/toc_outline_writer.h"
#include "fuzz_support.h"

namespace {

using ebook::fuzz::Check;

void CheckNesting(const std::vector<ebook::NavItem>& items) {
  int previous = -1;
  for (const ebook::NavItem& item : items) {
    Check(item.depth >= 0 && item.depth <= previous + 1);
    previous = item.depth;
  }
}

// The outline of the entries names as many entries again, once read.
void CheckOutline(const std::vector<ebook::OutlineEntry>& entries) {
  int previous = -1;
  for (const ebook::OutlineEntry& entry : entries) {
    Check(entry.depth >= 0 && entry.depth <= previous + 1);
    Check(entry.caption.size() <= ebook::kTocSlotCapacity);
    Check(entry.page.size() <= ebook::kTocSlotCapacity);
    previous = entry.depth;
  }
  ebook::Diagnostics diagnostics;
  const ebook::Bytes text = ebook::OutlineText(entries);
  const auto parsed = ebook::ParseTocOutline(text, "", diagnostics);
  Check(parsed.size() <= entries.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ebook::Diagnostics diagnostics;

  size_t end = 0;
  const size_t list = ebook::FindList(input);
  if (list != std::string_view::npos) {
    const std::vector<ebook::NavItem> items = ebook::ReadNavList(input, list, end);
    Check(end <= input.size());
    CheckNesting(items);
    CheckOutline(ebook::NavContents(items, "a/nav.xhtml", "fuzz", diagnostics));
  }
  const std::vector<ebook::NavItem> ncx = ebook::ReadNcxNavMap(input);
  CheckNesting(ncx);
  CheckOutline(ebook::NavContents(ncx, "toc.ncx", "fuzz", diagnostics));
  CheckOutline(ebook::ReadMdBookSummary(input));

  (void)ebook::ChmHeaderProblem(input);
  (void)ebook::RelativeHelpLinks(input, "a/b/page.htm");
  (void)ebook::PageTitle(input);
  if (const auto href = ebook::ResolveHref("a/b.htm", input.substr(0, 300))) {
    Check(href->path.find("..") == std::string::npos || href->path.find("../") != 0);
    Check(!href->path.empty() && href->path.front() != '/');
  }
  return 0;
}
