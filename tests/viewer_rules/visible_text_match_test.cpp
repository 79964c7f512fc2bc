// Matching what a reader sees of a page against matching its source, on pages of a book made in
// the test, and the results of both choices of order.
#include "viewer/rules/visible_text_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/archive_writer.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/rules/relevance_results.h"
#include "viewer/rules/search_snippet.h"

namespace ebook {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    AppendUtf8(out, static_cast<uint32_t>(c));
  }
  return out;
}

std::string HitOf(const SearchSnippet& snippet) {
  return Utf8(std::u16string_view(snippet.text).substr(snippet.hit_begin, snippet.hit_length));
}

TEST(VisibleTextMatch, WhatAReaderSeesAgainstThePagesSource) {
  struct Case {
    const char* what;
    const char* record;
    const char* page;
    const char* search;  // as SearchTextOf gives it
    bool in_source;
    bool in_text;
  };
  const std::vector<Case> cases = {
      {"an attribute", "A.HTM", "<p class=\"needle\">hay</p>", "needle", true, false},
      {"a script", "A.HTM", "<script>var needle = 1;</script><p>hay</p>", "needle", true, false},
      {"a style", "A.HTM", "<style>.needle { }</style>hay", "needle", true, false},
      {"a comment", "A.HTM", "<!-- needle -->hay", "needle", true, false},
      {"a tag's name", "A.HTM", "<p>hay</p>", "<p>", true, false},
      {"a named reference", "A.HTM", "<p>caf&eacute; au lait</p>", "caf\xC3\xA9", false, true},
      {"&amp;", "A.HTM", "<p>Tom &amp; Jerry</p>", "tom & jerry", false, true},
      {"an escaped tag", "A.HTM", "<p>write &lt;b&gt; for bold</p>", "<b>", false, true},
      {"a numeric reference", "A.HTM", "<p>&#78;eedle</p>", "needle", false, true},
      {"an inline tag in a word", "A.HTM", "<p>N<b>ee</b>dle</p>", "needle", false, true},
      {"blocks part words", "A.HTM", "<p>quick</p><p>brown</p>", "quick brown", false, true},
      {"blocks part words, joined", "A.HTM", "<p>quick</p><p>brown</p>", "quickbrown", false,
       false},
      {"a run of blanks", "A.HTM", "<p>quick \r\n  brown</p>", "quick brown", false, true},
      {"a no-break space", "A.HTM", "<p>quick&nbsp;brown</p>", "quick brown", false, true},
      {"in the title", "A.HTM", "<title>Needle Guide</title><p>hay</p>", "needle", true, true},
      {"a reference in the title", "A.HTM", "<title>R&amp;D</title>hay", "r&d", false, true},
      {"in both", "A.HTM", "<P>The NEEDLE</P>", "needle", true, true},
      {"only ASCII letters fold", "A.HTM", "<p>\xC3\x89T\xC3\x89</p>", "\xC3\xA9t\xC3\xA9", false,
       false},
      // A page of plain text is all text, markup-like or not.
      {"a plain-text page", "NOTES.TXT", "plain <b>needle</b> &amp;", "<b>needle</b> &amp;", true,
       true},
      {"a Windows-1252 page", "A.HTM", "<p>caf\xE9</p>", "caf\xC3\xA9", false, true},
  };
  for (const Case& c : cases) {
    Bytes archive;
    AppendRecord(archive, c.record, c.page);
    const ArchiveImage image(archive, 0);
    const auto source = SearchRecord(image, c.record, c.search, SearchMatch::kSource);
    const auto text = SearchRecord(image, c.record, c.search, SearchMatch::kText);
    EXPECT_EQ(source.has_value(), c.in_source) << c.what;
    ASSERT_EQ(text.has_value(), c.in_text) << c.what;
    if (source) {
      // A hit of the source that a reader cannot see says so, and shows the source around it.
      const FoundPage found = DescribeHit(*source, c.search);
      EXPECT_EQ(found.in_markup_only, !c.in_text) << c.what;
      if (found.in_markup_only) {
        EXPECT_NE(found.snippet.hit_length, 0u) << c.what << ": " << Utf8(found.snippet.text);
      }
    }
    if (text) {
      const FoundPage found = DescribeHit(*text, c.search);
      EXPECT_FALSE(found.in_markup_only) << c.what;
    }
  }
}

TEST(VisibleTextMatch, SnippetsShowTheMatchedWords) {
  struct Case {
    const char* page;
    const char* search;
    SearchMatch match;
    const char* snippet;
    const char* hit;
    bool in_markup_only;
  };
  const std::vector<Case> cases = {
      {"<title>T</title><p>Un caf&eacute; au lait</p>", "caf\xC3\xA9", SearchMatch::kText,
       "Un caf\u00E9 au lait", "caf\u00E9", false},
      {"<p>N<b>ee</b>dle in hay</p>", "needle", SearchMatch::kText, "Needle in hay", "Needle",
       false},
      {"<p>Quick</p>\n<p>brown</p>", "quick brown", SearchMatch::kText, "Quick brown",
       "Quick brown", false},
      // Found in the markup only: the source around it, blanks made one.
      {"<title>T</title><img alt=\"A Needle\"\n\n src=\"n.png\"><p>text</p>", "needle",
       SearchMatch::kSource, "<title>T</title><img alt=\"A Needle\" src=\"n.png\"><p>text</p>",
       "Needle", true},
      // In the title only: the caption shows it; the line is the text's beginning.
      {"<title>Needle</title><p>body text</p>", "needle", SearchMatch::kSource, "body text", "",
       false},
      {"<title>Needle</title><p>body text</p>", "needle", SearchMatch::kText, "body text", "",
       false},
  };
  for (const Case& c : cases) {
    Bytes archive;
    AppendRecord(archive, "P.HTM", c.page);
    const ArchiveImage image(archive, 0);
    for (const SearchOrder order : {SearchOrder::kBookOrder, SearchOrder::kRelevance}) {
      const auto hit = SearchRecord(image, "P.HTM", c.search, c.match);
      ASSERT_TRUE(hit) << c.page;
      const FoundPage found = DescribeHit(*hit, c.search, {order, c.match});
      EXPECT_EQ(Utf8(found.snippet.text), c.snippet) << c.page;
      EXPECT_EQ(HitOf(found.snippet), c.hit) << c.page;
      EXPECT_EQ(found.in_markup_only, c.in_markup_only) << c.page;
    }
  }
}

// The results of a small book by relevance: the one whose title holds the text first, then by
// the text's counts and lengths, pages that tie in book order, a markup-only hit last.
TEST(RelevanceResults, TitleFirstThenRankedTiesInBookOrder) {
  Bytes archive;
  const std::string filler = " lorem ipsum dolor sit amet consectetur adipiscing elit sed do";
  AppendRecord(archive, "ONCE.HTM", "<title>Once</title><p>a needle" + filler + filler + "</p>");
  AppendRecord(archive, "MARKUP.HTM", "<title>Markup</title><p class=\"needle\">" + filler);
  AppendRecord(archive, "TIE1.HTM", "<title>Tie</title><p>needle needle" + filler + "</p>");
  AppendRecord(archive, "TITLED.HTM", "<title>The Needle</title><p>" + filler + "</p>");
  AppendRecord(archive, "OFTEN.HTM", "<p>needle needle needle Needles" + filler + "</p>");
  AppendRecord(archive, "TIE2.HTM", "<title>Tie</title><p>needle needle" + filler + "</p>");
  AppendRecord(archive, "SHORT.TXT", "needle once");
  const ArchiveImage image(archive, 0);

  const SearchChoices choices[] = {{SearchOrder::kRelevance, SearchMatch::kSource},
                                   {SearchOrder::kRelevance, SearchMatch::kText}};
  for (const SearchChoices& choice : choices) {
    std::vector<FoundPage> found;
    PageSearch search(image, "needle", choice.match);
    std::optional<SearchHit> hit;
    while (search.step(hit)) {
      if (hit) found.push_back(DescribeHit(*hit, "needle", choice));
    }
    SortByRelevance(found);
    std::vector<std::string> names;
    for (const FoundPage& page : found) names.push_back(page.record_name);
    std::vector<std::string> expected = {"TITLED.HTM", "OFTEN.HTM", "SHORT.TXT",
                                         "TIE1.HTM",   "TIE2.HTM",  "ONCE.HTM"};
    if (choice.match == SearchMatch::kSource) expected.push_back("MARKUP.HTM");
    EXPECT_EQ(names, expected) << SearchMatchWord(choice.match);
  }
}

}  // namespace
}  // namespace ebook
