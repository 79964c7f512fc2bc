/*
 * Turns a search text into terms, counts them in each page and puts the pages in order of
 * relevance. RankingTerms gives the term list, CountTerms fills one count for each of its terms,
 * and RelevanceOrder scores the counted pages through Bm25Scores and sorts their indexes. Counts
 * and terms are tied by position alone, so the pages of one ranking must be counted with the same
 * list.
 */
#include "viewer/rules/bm25_ranking.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "os/ascii_case.h"

namespace ebook {
namespace {

// Control characters part words as blanks do, and so does the no-break space.
bool IsBlank(char16_t c) {
  return c <= u' ' || c == u'\u00A0';
}

// Letters and digits of any script; punctuation of ASCII and of the general punctuation block
// (dashes, quotes) parts words.
bool IsWordCharacter(char16_t c) {
  if (c < 0x80) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  }
  // The signs U+00A1 to U+00BF part words too, so a term right after U+00AB begins a word.
  return !IsBlank(c) && !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x00A1 && c <= 0x00BF);
}

// Only the text's side is lowered, so `term` must come lowered. `at` must not lie past the text's
// end, or the unsigned subtraction wraps.
bool HoldsAt(std::u16string_view text, size_t at, std::u16string_view term) {
  if (text.size() - at < term.size()) return false;
  for (size_t i = 0; i < term.size(); ++i) {
    if (LowerAscii(text[at + i]) != term[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::u16string> RankingTerms(std::u16string_view searched) {
  std::vector<std::u16string> terms;
  for (size_t at = 0; at < searched.size();) {
    if (IsBlank(searched[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < searched.size() && !IsBlank(searched[end])) ++end;
    std::u16string term(searched.substr(at, end - at));
    for (char16_t& c : term) c = LowerAscii(c);
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
    at = end;
  }
  return terms;
}

PageTerms CountTerms(std::u16string_view text, std::span<const std::u16string> terms) {
  PageTerms counted;
  counted.counts.assign(terms.size(), 0);
  bool in_word = false;
  for (const char16_t c : text) {
    const bool blank = IsBlank(c);
    // A word is counted here at each step from blank to non-blank: "well-known" adds one to the
    // length, though the term "known" is found in it.
    if (!blank && !in_word) ++counted.length;
    in_word = !blank;
  }
  for (size_t t = 0; t < terms.size(); ++t) {
    const std::u16string_view term = terms[t];
    // An empty term would match everywhere and move `at` by nothing, so the loop would not end.
    if (term.empty()) continue;
    const bool needs_word_start = IsWordCharacter(term.front());
    for (size_t at = 0; at + term.size() <= text.size();) {
      if (HoldsAt(text, at, term) &&
          (!needs_word_start || at == 0 || !IsWordCharacter(text[at - 1]))) {
        ++counted.counts[t];
        // Occurrences do not overlap: "--" is counted twice in "----", not three times.
        at += term.size();
      } else {
        ++at;
      }
    }
  }
  return counted;
}

std::vector<double> Bm25Scores(std::span<const RankedPage> pages, size_t term_count) {
  std::vector<double> scores(pages.size(), 0.0);
  if (pages.empty()) return scores;
  double total_length = 0;
  for (const RankedPage& page : pages) total_length += page.terms.length;
  // Pages without a single word would give an average of 0, which is divided by below.
  const double average_length = total_length > 0 ? total_length / pages.size() : 1.0;
  const double n_pages = static_cast<double>(pages.size());
  for (size_t t = 0; t < term_count; ++t) {
    const auto count_of = [t](const RankedPage& page) {
      return t < page.terms.counts.size() ? page.terms.counts[t] : 0u;
    };
    const double holding = static_cast<double>(std::count_if(
        pages.begin(), pages.end(), [&](const RankedPage& page) { return count_of(page) > 0; }));
    // With 10 pages, a term held by one weighs log(1 + 9.5 / 1.5), about 1.99; one held by all
    // weighs about 0.05.
    const double idf = std::log(1.0 + (n_pages - holding + 0.5) / (holding + 0.5));
    for (size_t p = 0; p < pages.size(); ++p) {
      const double frequency = count_of(pages[p]);
      if (frequency == 0) continue;
      const double length_norm =
          1.0 - kBm25B + kBm25B * static_cast<double>(pages[p].terms.length) / average_length;
      // On a page of average length the norm is 1, so a count of 1 gives idf x 1 and a count of 3
      // only idf x 1.57.
      scores[p] += idf * frequency * (kBm25K1 + 1.0) / (frequency + kBm25K1 * length_norm);
    }
  }
  return scores;
}

std::vector<size_t> RelevanceOrder(std::span<const RankedPage> pages, size_t term_count) {
  const std::vector<double> scores = Bm25Scores(pages, term_count);
  std::vector<size_t> order(pages.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (pages[a].title_match != pages[b].title_match) return pages[a].title_match;
    return scores[a] > scores[b];
  });
  return order;
}

}  // namespace ebook
