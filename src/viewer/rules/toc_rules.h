#pragma once
// What a table-of-contents node opens and which picture it shows, decided without a window.

#include <optional>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// The pictures of the tree's image list.
inline constexpr int kClosedBookImage = 0;
inline constexpr int kOpenBookImage = 1;
inline constexpr int kPageImage = 2;

// A nested node shows a page, whether it has children or not; a top-level node shows an open
// book while expanded and a closed book while collapsed.
int TocImageIndex(bool has_parent, bool expanded);

// The address a node opens: `base_url` followed by the node's page name with blanks and control
// characters trimmed from both ends, its case and inner blanks kept. None for a heading (page-name
// length 0) and for a data block that is absent or shorter than 512 bytes.
std::optional<Bytes> TocPageURL(std::string_view base_url, const std::optional<Bytes>& data);

}  // namespace ebook
