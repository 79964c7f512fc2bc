#pragma once
// Nested HTML lists of links, the form in which an mdBook sidebar, an EPUB 3 navigation document
// and a Sphinx toctree give their contents: each <li> an entry (its text the caption, its first
// link the page), a list inside an entry its children. A tolerant reader: unclosed elements end
// where the next entry or list begins, comments and scripts are passed over.

#include <string_view>
#include <vector>

#include "units/byte_text.h"

namespace ebook {

struct NavItem {
  Bytes caption;  // character references undone, blanks collapsed; may be empty
  Bytes href;     // as written; empty for a heading
  int depth = 0;  // 0 for the outermost list's entries; never more than one below the previous
};

// Where the first list (<ol> or <ul>) from `from` on begins; npos when there is none.
size_t FindList(std::string_view html, size_t from = 0);

// The entries of the list that begins at `at` (as FindList gives), up to its end; `end` is set to
// the position after it. Entries without caption and link (mdBook wraps child lists in such) are
// left out; a list opened without an entry before it nests under the last entry.
std::vector<NavItem> ReadNavList(std::string_view html, size_t at, size_t& end);

// Where the start tag holding `attribute_text` (such as `id="sidebar"`) begins; npos when none.
size_t FindTagWith(std::string_view html, std::string_view attribute_text, size_t from = 0);

// The text of the element whose start tag begins at `at`, up to its end tag (tags dropped,
// references undone, blanks collapsed).
Bytes ElementText(std::string_view html, size_t at);

}  // namespace ebook
