// Results by relevance: the search's terms, their counts in a page's text, and the order.
#include "viewer/rules/bm25_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ebook {
namespace {

TEST(RankingTerms, WordsOfTheSearchOnceEachInAnyCase) {
  struct Case {
    std::u16string_view searched;
    std::vector<std::u16string> terms;
  };
  const std::vector<Case> cases = {
      {u"Quick brown", {u"quick", u"brown"}},
      {u"  the cat the Cat ", {u"the", u"cat"}},
      {u"\u00C9T\u00C9 caf\u00E9", {u"\u00C9t\u00C9", u"caf\u00E9"}},  // only ASCII folds
      {u"a\u00A0b", {u"a", u"b"}},                                     // a no-break space parts
      {u"", {}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(RankingTerms(cases[i].searched), cases[i].terms) << "case " << i;
}

TEST(CountTerms, OccurrencesThatBeginAWord) {
  struct Case {
    std::u16string_view text;
    std::u16string_view term;
    uint32_t count;
    uint32_t length;
  };
  const std::vector<Case> cases = {
      {u"Run, run: the runner runs", u"run", 4, 5},
      {u"brunt outrun", u"run", 0, 2},
      {u"(run) \u201Crun\u201D run-time", u"run", 3, 3},
      {u"caf\u00E9s and caf\u00E9", u"caf\u00E9", 2, 3},
      {u"xcaf\u00E9", u"caf\u00E9", 0, 1},
      // A term that begins with no letter counts anywhere.
      {u"a<b>c<b>", u"<b>", 2, 1},
      {u"aaaa", u"aa", 1, 1},  // occurrences do not overlap, and only one begins the word
      {u"", u"run", 0, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::vector<std::u16string> terms = {std::u16string(c.term)};
    const PageTerms counted = CountTerms(c.text, terms);
    ASSERT_EQ(counted.counts.size(), 1u);
    EXPECT_EQ(counted.counts[0], c.count) << "case " << i;
    EXPECT_EQ(counted.length, c.length) << "case " << i;
  }
}

RankedPage Page(uint32_t length, std::vector<uint32_t> counts, bool title_match = false) {
  return RankedPage{PageTerms{length, std::move(counts)}, title_match};
}

TEST(RelevanceOrder, TitlesFirstThenByScoreTiesInBookOrder) {
  struct Case {
    const char* what;
    std::vector<RankedPage> pages;
    std::vector<size_t> order;
  };
  const std::vector<Case> cases = {
      {"more occurrences rank higher", {Page(100, {1}), Page(100, {5}), Page(100, {2})}, {1, 2, 0}},
      {"at equal counts the shorter page",
       {Page(400, {3}), Page(50, {3}), Page(100, {3})},
       {1, 2, 0}},
      {"a title match before any score",
       {Page(100, {9}), Page(100, {0}, true), Page(100, {1}, true)},
       {2, 1, 0}},
      {"ties in book order", {Page(80, {2}), Page(80, {2}), Page(80, {2})}, {0, 1, 2}},
      {"pages without the words keep their order last",
       {Page(10, {0}), Page(10, {1}), Page(0, {0})},
       {1, 0, 2}},
      // The rarer term weighs more: a page holding it once beats one holding the common one
      // twice.
      {"the rarer term counts more",
       {Page(100, {2, 0}), Page(100, {1, 0}), Page(100, {1, 0}), Page(100, {0, 1})},
       {3, 0, 1, 2}},
      {"more counts saturate", {Page(100, {40, 0}), Page(100, {3, 3})}, {1, 0}},
      {"no pages", {}, {}},
      {"no words at all", {Page(0, {0}), Page(0, {0})}, {0, 1}},
  };
  for (const Case& c : cases) {
    const size_t terms = c.pages.empty() ? 0 : c.pages[0].terms.counts.size();
    EXPECT_EQ(RelevanceOrder(c.pages, terms), c.order) << c.what;
  }
}

// The score itself, against the formula worked by hand for two pages and one term held by one:
// idf = ln(1 + 1.5 / 1.5), the first page as long as the average.
TEST(Bm25Scores, TheStandardFormula) {
  const std::vector<RankedPage> pages = {Page(10, {2}), Page(30, {0})};
  const std::vector<double> scores = Bm25Scores(pages, 1);
  ASSERT_EQ(scores.size(), 2u);
  const double idf = std::log(2.0);
  const double norm = 1 - kBm25B + kBm25B * 10.0 / 20.0;
  EXPECT_DOUBLE_EQ(scores[0], idf * 2 * (kBm25K1 + 1) / (2 + kBm25K1 * norm));
  EXPECT_EQ(scores[1], 0.0);
}

}  // namespace
}  // namespace ebook
