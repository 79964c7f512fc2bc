#pragma once
// The records a page's links lead to, as the viewer would request them.

#include <string_view>
#include <vector>

#include "units/byte_text.h"

namespace ebook {

struct PageLink {
  Bytes target;  // the address as the engine reads it: character references decoded
  int line = 0;  // 1-based line of the value
};

enum class LinkKind {
  kIgnored,  // needs no file of the book: a web address, a fragment, a command link, the page
             // itself
  kRecord,   // names the record in `record_name`
  kOutside,  // climbs above the book's top folder
};

struct ResolvedLink {
  LinkKind kind = LinkKind::kIgnored;
  Bytes record_name;                // without the query
  std::vector<Bytes> lookup_names;  // what the viewer asks for, in order (see page_reference.h)
};

// Resolves `target` against the folder of the record `page_record_name` (a page, or where its
// <base> leads; a name ending in "/" is a folder): the anchor and the query
// are split off (see page_reference.h), "\" becomes "/", percent escapes are undone, "." and ".."
// pieces are applied, and the result is upper-cased (a-z) as the viewer's lookup does.
// "http://ebook/..." names a record from the top.
ResolvedLink ResolvePageLink(std::string_view page_record_name, std::string_view target);

}  // namespace ebook
