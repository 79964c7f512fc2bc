/*
 * Ranks found pages through RelevanceOrder and rebuilds the list in the order it returns.
 */
#include "viewer/rules/relevance_results.h"

#include <algorithm>
#include <utility>

namespace ebook {

void SortByRelevance(std::vector<FoundPage>& pages) {
  std::vector<RankedPage> ranked;
  ranked.reserve(pages.size());
  size_t term_count = 0;
  for (const FoundPage& page : pages) {
    ranked.push_back({page.terms, page.title_match});
    // Pages without counted terms have shorter lists, so the longest one sets the number of terms.
    term_count = std::max(term_count, page.terms.counts.size());
  }
  std::vector<FoundPage> sorted;
  sorted.reserve(pages.size());
  // Pages are moved out by their place in `pages`, so no place may come twice.
  for (const size_t place : RelevanceOrder(ranked, term_count))
    sorted.push_back(std::move(pages[place]));
  pages = std::move(sorted);
}

}  // namespace ebook
