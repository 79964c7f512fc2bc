#pragma once
// Ranking found pages by relevance: Okapi BM25 over each page's text for the words of the search,
// with the pages whose title holds the whole search text first. The found pages are the
// collection the ranking weighs terms and lengths in: they are what the search has read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The usual constants: how fast a term's count saturates, and how much a page's length counts.
inline constexpr double kBm25K1 = 1.2;
inline constexpr double kBm25B = 0.75;

// The words of the search's text (as TextOfSearch gives it): split at blanks, ASCII letters
// lowered, each word once, in their first order.
std::vector<std::u16string> RankingTerms(std::u16string_view searched);

struct PageTerms {
  uint32_t length = 0;           // words in the page's text
  std::vector<uint32_t> counts;  // how often each term stands in it, in RankingTerms' order
  friend bool operator==(const PageTerms&, const PageTerms&) = default;
};

// Counts the words of `text` (as PageText gives it) and each term's occurrences, ASCII letters in
// any case. An occurrence counts where it begins a word ("run" in "runs", not in "brunt"), or
// anywhere when the term itself begins with no letter or digit.
PageTerms CountTerms(std::u16string_view text, std::span<const std::u16string> terms);

struct RankedPage {
  PageTerms terms;
  bool title_match = false;
};

// Each page's BM25 score for `term_count` terms, with the inverse document frequency of the
// probabilistic model kept above zero (Lucene's form): log(1 + (N - n + 0.5) / (n + 0.5)).
std::vector<double> Bm25Scores(std::span<const RankedPage> pages, size_t term_count);

// The places of `pages` in relevance order: title matches first, then the highest score; pages
// that tie keep their order (the book's).
std::vector<size_t> RelevanceOrder(std::span<const RankedPage> pages, size_t term_count);

}  // namespace ebook
