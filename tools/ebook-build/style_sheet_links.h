#pragma once
// The files a style sheet asks for: every url(...) and every @import, comments passed over and
// CSS escapes undone.

#include <string_view>
#include <vector>

#include "ebook-build/page_links.h"

namespace ebook {

// `first_line` is the line of the text's first character, for style sheets inside a page.
std::vector<PageLink> FindStyleSheetLinks(std::string_view css, int first_line = 1);

}  // namespace ebook
