#pragma once
// Links into a page, "page.htm#name": the page must hold an element with that id, or an <a> with
// that name, or the engine opens the page at its top instead. The places of a page are known only
// once it has been read, so references and places are gathered as the pages are read, and
// checked when all have been.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

struct AnchorReference {
  std::string path;  // the file it stands in, and its line
  int line = 0;
  std::string what;                 // how the message names it: "the link 'a.htm#b'"
  std::vector<Bytes> lookup_names;  // the page, as the viewer looks it up (page_reference.h)
  Bytes fragment;                   // after the "#", as written
};

// True when the fragment names a place among `anchors` as the engine finds one: as written, or
// with its percent escapes undone; an empty fragment and "top" name the page's top.
bool IndicatesPlace(const std::unordered_set<Bytes>& anchors, std::string_view fragment);

class AnchorChecks {
 public:
  // The places of an HTML page; references to other pages are not checked.
  void add_page(const Bytes& record_name, const std::vector<Bytes>& anchors);
  void add_reference(AnchorReference reference);
  // Moves everything `other` gathered in here, after what is here.
  void take(AnchorChecks& other);

  // A warning for every reference into an HTML page of `page_names` that names no place in it, in
  // the order they were added.
  void report(const std::set<Bytes>& page_names, Diagnostics& diagnostics) const;

 private:
  std::unordered_map<Bytes, std::unordered_set<Bytes>> places_;  // record name -> anchors
  std::vector<AnchorReference> references_;
};

// The part after the first "#", or nullopt when there is none.
std::optional<Bytes> FragmentOf(std::string_view reference);

}  // namespace ebook
