#pragma once
// mdBook's SUMMARY.md, the contents as its author wrote them: prefix chapters, part titles
// ("# Part"), nested list items "- [Caption](page.md)", drafts "- [Caption]()", separators.

#include <string_view>
#include <vector>

#include "ebook-build/toc_outline.h"

namespace ebook {

// Entries with the pages as mdBook writes them: ".md" made ".html", a README.md made index.html.
// The title line ("# Summary") at the top is left out.
std::vector<OutlineEntry> ReadMdBookSummary(std::string_view text);

}  // namespace ebook
