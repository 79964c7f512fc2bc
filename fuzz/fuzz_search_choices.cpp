// Arbitrary pages and search texts, matched in the page's source and in the text a reader sees,
// described for both orders: nothing crashes, a snippet's hit lies inside it, a page listed as
// found only in its markup is one that the text a reader sees does not hold, and every ranking
// keeps all the pages. Input: the search text, a NUL, the page; without a NUL, the page alone
// with a few of its own bytes as the search text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "units/archive_writer.h"
#include "viewer/rules/bm25_ranking.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/rules/relevance_results.h"
#include "viewer/rules/search_snippet.h"

namespace {

using ebook::fuzz::Check;

void CheckSnippet(const ebook::SearchSnippet& snippet) {
  Check(snippet.hit_begin <= snippet.text.size());
  Check(snippet.hit_length <= snippet.text.size() - snippet.hit_begin);
}

void CheckPage(const std::string& page, const std::string& search_text, const char* name) {
  ebook::Bytes archive;
  ebook::AppendRecord(archive, name, page, 1);
  const ebook::ArchiveImage image(archive, 0);
  const auto in_source = ebook::SearchRecord(image, name, search_text, ebook::SearchMatch::kSource);
  const auto in_text = ebook::SearchRecord(image, name, search_text, ebook::SearchMatch::kText);
  Check(in_source.has_value() == ebook::PageMatches(page, search_text));
  const size_t terms = ebook::RankingTerms(ebook::TextOfSearch(search_text)).size();
  std::vector<ebook::FoundPage> found;
  for (const ebook::SearchOrder order :
       {ebook::SearchOrder::kBookOrder, ebook::SearchOrder::kRelevance}) {
    if (in_source) {
      ebook::FoundPage described =
          ebook::DescribeHit(*in_source, search_text, {order, ebook::SearchMatch::kSource});
      CheckSnippet(described.snippet);
      if (described.in_markup_only) Check(!in_text.has_value());
      if (order == ebook::SearchOrder::kRelevance) {
        Check(described.terms.counts.size() == terms);
        found.push_back(std::move(described));
      }
    }
    if (in_text) {
      ebook::FoundPage described =
          ebook::DescribeHit(*in_text, search_text, {order, ebook::SearchMatch::kText});
      CheckSnippet(described.snippet);
      Check(!described.in_markup_only);
      if (order == ebook::SearchOrder::kRelevance) found.push_back(std::move(described));
    }
  }
  const size_t count = found.size();
  ebook::SortByRelevance(found);
  Check(found.size() == count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  const size_t split = input.find('\0');
  std::string search;
  std::string page;
  if (split != std::string::npos) {
    search = input.substr(0, split);
    page = input.substr(split + 1);
  } else {
    page = input;
    search = input.substr(input.size() / 2, 6);
  }
  const std::string search_text = ebook::SearchTextOf(search);
  if (search_text.empty()) return 0;
  CheckPage(page, search_text, "P.HTM");
  CheckPage(page, search_text, "P.TXT");
  return 0;
}
