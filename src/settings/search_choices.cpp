#include "settings/search_choices.h"

#include "units/byte_text.h"

namespace ebook {
namespace {

bool IsWord(std::string_view text, std::string_view word) {
  return LowerAsciiLetters(TrimBlankAndControl(text)) == word;
}

}  // namespace

std::optional<SearchOrder> ParseSearchOrder(std::string_view word) {
  for (const SearchOrder order : {SearchOrder::kBookOrder, SearchOrder::kRelevance}) {
    if (IsWord(word, SearchOrderWord(order))) return order;
  }
  return std::nullopt;
}

std::optional<SearchMatch> ParseSearchMatch(std::string_view word) {
  for (const SearchMatch match : {SearchMatch::kSource, SearchMatch::kText}) {
    if (IsWord(word, SearchMatchWord(match))) return match;
  }
  return std::nullopt;
}

std::string_view SearchOrderWord(SearchOrder order) {
  return order == SearchOrder::kRelevance ? "relevance" : "book";
}

std::string_view SearchMatchWord(SearchMatch match) {
  return match == SearchMatch::kText ? "text" : "source";
}

}  // namespace ebook
