#pragma once
// The checks that need the whole book at hand: references from the settings, the outline and the
// pages to the book's page records.

#include <set>
#include <string_view>
#include <vector>

#include "ebook-build/book_folder.h"
#include "ebook-build/diagnostics.h"
#include "ebook-build/toc_outline.h"
#include "units/byte_text.h"

namespace ebook {

// Record names of the book's pages, for lookups as the viewer makes them.
using PageNames = std::set<Bytes>;

// True when the viewer's lookup (a-z upper-cased, then exact) finds one of the names, tried in
// their order, among the pages.
bool FindsPage(const PageNames& pages, const std::vector<Bytes>& lookup_names);

// The same for a reference from the top of the book, as a table-of-contents entry or home: only
// the page part counts (see page_reference.h), so "guide.htm#part" names GUIDE.HTM.
bool NamesPage(const PageNames& pages, std::string_view reference);

// An error for a [cSettings] home that names no page and for values the viewer refuses; warnings
// for settings that ask for files the folder lacks (or a toc.txt that they do not ask for), for
// names the viewer does not read, for an empty DATA and for a byte-order mark, which hides the
// file's first section from the viewer.
void CheckSettings(const BookFolder& book, std::string_view settings_text, const PageNames& pages,
                   Diagnostics& diagnostics);

// An error for every outline entry whose page is not in the book.
void CheckOutlinePages(const BookFile& outline, const std::vector<OutlineEntry>& entries,
                       const PageNames& pages, Diagnostics& diagnostics);

// A warning for every link of an .htm or .html page to a file that is not in the book.
void CheckPageLinks(const PageFile& page, std::string_view content, const PageNames& pages,
                    Diagnostics& diagnostics);

}  // namespace ebook
