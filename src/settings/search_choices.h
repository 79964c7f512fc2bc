#pragma once
// The two choices of the search of all pages: the order of its results and what of a page it
// matches. A book sets their defaults in [search] `order` and `match`; the reader's own choice is
// kept with the reading state. The words are the same in both places.

#include <optional>
#include <string_view>

namespace ebook {

enum class SearchOrder {
  kBookOrder,  // the order of the records in the archive
  kRelevance,  // title matches first, then by the ranking of the page's text
};

enum class SearchMatch {
  kSource,  // the page's bytes, markup included
  kText,    // the text a reader sees: markup, scripts and styles left out, references decoded
};

struct SearchChoices {
  SearchOrder order = SearchOrder::kBookOrder;
  SearchMatch match = SearchMatch::kSource;
  friend bool operator==(const SearchChoices&, const SearchChoices&) = default;
};

// "book" or "relevance", "source" or "text"; ASCII letters in any case, blanks around ignored.
// Any other word gives nothing.
std::optional<SearchOrder> ParseSearchOrder(std::string_view word);
std::optional<SearchMatch> ParseSearchMatch(std::string_view word);

std::string_view SearchOrderWord(SearchOrder order);
std::string_view SearchMatchWord(SearchMatch match);

}  // namespace ebook
