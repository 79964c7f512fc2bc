#pragma once
// A source's list of contents as outline entries: links resolved against their document, entries
// nested too deep left out.

#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/toc_outline.h"

namespace ebook {

// Each item a caption (its page when it has none) and its page as a path in the book folder
// ("#anchor" kept); a link to the web or above the folder's top makes a heading. `depth_offset` is
// added to every depth (entries under a heading of the importer's own).
std::vector<OutlineEntry> NavContents(const std::vector<NavItem>& items,
                                      std::string_view document_path, const std::string& place,
                                      Diagnostics& diagnostics, int depth_offset = 0);

}  // namespace ebook
