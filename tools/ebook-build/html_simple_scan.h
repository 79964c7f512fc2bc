#pragma once
// A quick reading of plain pages, where the HTML5 parser is slow (it builds the whole tree): a
// page written with none of what makes the parser's reading differ from the text's order (no
// character references in attributes, no foreign content, templates, selects, frames or bases,
// no table parts outside tables, nothing the parser would drop or merge) gives the same links
// and places as the parser's reading. Anything else is left to the parser.

#include <string_view>

#include "ebook-build/html_element_links.h"

namespace ebook {

// Feeds every element of a plain page to `collector` and returns true; false, with the collector
// in any state, for a page that needs the parser.
bool ScanPlainPage(std::string_view html, PageLinkCollector& collector);

}  // namespace ebook
