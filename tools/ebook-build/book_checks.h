#pragma once
// The checks that need the whole book at hand: references from the settings, the outline and the
// pages to the book's page records.

#include <set>
#include <string_view>
#include <vector>

#include "ebook-build/anchor_checks.h"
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

// An error for a book that holds no page.
void CheckBookHasPages(const BookFolder& book, Diagnostics& diagnostics);

// An error for a [cSettings] home that is missing or names no page, for DATA that is not digits,
// and for values the viewer refuses; warnings for settings that ask for files the folder lacks (or
// a toc.txt that they do not ask for), for names the viewer does not read, for keys given twice,
// for DATA positions set to what the viewer gives no meaning, for an empty DATA and for a
// byte-order mark, which hides the file's first section from the viewer. An anchor of home is
// added to `anchors`.
void CheckSettings(const BookFolder& book, std::string_view settings_text, const PageNames& pages,
                   Diagnostics& diagnostics, AnchorChecks& anchors);

// An error for every outline entry whose page is not in the book; their anchors go to `anchors`.
void CheckOutlinePages(const BookFile& outline, const std::vector<OutlineEntry>& entries,
                       const PageNames& pages, Diagnostics& diagnostics, AnchorChecks& anchors);

// Pages the engine reads as HTML (.htm, .html, .xhtml, .xht, .shtml) and style sheets (.css).
bool IsHtmlPage(std::string_view record_name);
bool IsStyleSheet(std::string_view record_name);

// A warning for every link of an HTML page or a style sheet to a file that is not in the book or
// that leads outside it. The places an HTML page holds, and its links into pages, go to `anchors`
// to be checked once every page has been read.
void CheckPageLinks(const PageFile& page, std::string_view content, const PageNames& pages,
                    Diagnostics& diagnostics, AnchorChecks& anchors);

}  // namespace ebook
