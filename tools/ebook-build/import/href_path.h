#pragma once
// A link of a source's document (a contents entry, a spine item) as a path in the book folder.

#include <optional>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

struct HrefPath {
  Bytes path;      // "/"-separated from the folder's top, escapes undone, "." and ".." applied
  Bytes fragment;  // after "#", as written; empty when none
};

// `href` as written in the document at `document_path` (itself a path in the folder). None for a
// web address or any other scheme, an empty path that is not a fragment, and a path that climbs
// above the folder's top. A bare "#x" names the document itself.
std::optional<HrefPath> ResolveHref(std::string_view document_path, std::string_view href);

// "path#fragment", or the path alone.
Bytes HrefReference(const HrefPath& href);

}  // namespace ebook
