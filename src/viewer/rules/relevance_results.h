#pragma once
// The found pages of a search listed by relevance (bm25_ranking.h), once all of them are found.

#include <vector>

#include "viewer/rules/parallel_page_search.h"

namespace ebook {

// Puts pages found with the order by relevance (their terms counted) in that order.
void SortByRelevance(std::vector<FoundPage>& pages);

}  // namespace ebook
