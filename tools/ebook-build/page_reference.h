#pragma once
// How the viewer turns a reference to a page (a link's address, a table-of-contents entry, home)
// into the record names it asks for. The anchor, after the first "#", never belongs to the name;
// a query, after the first "?" before it, is tried with the name first (a book may hold such a
// record), then the name alone. Percent escapes are undone, as the engine does for files.
//
// This mirrors the viewer's own reading of an address; a change there must be made here too.

#include <optional>
#include <string_view>
#include <vector>

#include "units/byte_text.h"

namespace ebook {

struct PageReference {
  Bytes path;                  // before the query and the anchor, as written
  std::optional<Bytes> query;  // without its "?"; nullopt when there is none
};

PageReference SplitPageReference(std::string_view reference);

// Escapes are undone with UndoPercentEscapes (units/byte_text.h).

// The names looked up for `name` (escapes already undone, relative pieces resolved), in the
// viewer's order: "name?query" when there is a query, then "name"; a-z upper-cased.
std::vector<Bytes> LookupNames(std::string_view name, const std::optional<Bytes>& query);

}  // namespace ebook
