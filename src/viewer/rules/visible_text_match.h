#pragma once
// Matching the search's text against what a reader sees of a page rather than its source: the
// page's text as its results line shows it (markup, scripts and styles left out, character
// references decoded, every run of blanks one blank) and its title as its caption shows it.

#include <string>
#include <string_view>

namespace ebook {

struct PageReading {
  std::u16string text;   // PageText of the page
  std::u16string title;  // the title with its references decoded; empty without a "</title>"
};

// `record_name` tells whether the page is marked up (a .TXT page is not).
PageReading ReadPage(std::string_view page, std::string_view record_name);

// Whether the page's text or its title holds `searched` (as TextOfSearch gives it), its ASCII
// letters in any case.
bool VisibleTextMatches(const PageReading& page, std::u16string_view searched);

}  // namespace ebook
