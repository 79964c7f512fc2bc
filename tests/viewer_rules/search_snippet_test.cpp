#include "viewer/rules/search_snippet.h"
#include "units/byte_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ebook {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    ebook::AppendUtf8(out, static_cast<uint32_t>(c));
  }
  return out;
}

TEST(PageText, WhatAReaderSeesOfThePage) {
  struct Case {
    const char* page;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"<html><head><title>Caption</title><style>p { color: red }</style></head>"
       "<body><p>One</p><p>Two</p></body></html>",
       "One Two"},
      // Inline elements join their neighbours; blocks and line breaks part them.
      {"<p>W<b>or</b>d<br>next<BR/>line</p><div>cell</div><td>a</td><td>b</td>",
       "Word next line cell a b"},
      {"x<script type=\"text/javascript\">var s = '<p>not text</p>';</script>y", "x y"},
      {"x<SCRIPT>if (a </b) {}</SCRIPT >y", "x y"},  // ends only at its own end tag
      {"before<script>never closed <p>text", "before"},
      {"a<!-- <p>comment</p> -->b<!-- unclosed", "ab"},
      {"<a href=\"x.htm?a>b\" title='1>2'>link</a> text", "link text"},
      // References decoded after the markup is gone: an escaped tag is text.
      {"&lt;p&gt; caf&eacute; &amp;amp; &#8212;&#x41;&copy2024",
       "<p> caf\u00E9 &amp; \u2014A\u00A92024"},
      {"a < b and c<3 or <>", "a < b and c<3 or <>"},
      {"  spaced \r\n\t out&nbsp;&nbsp;here  ", "spaced out here"},
      {"caf\xE9 in Windows-1252", "caf\u00E9 in Windows-1252"},
      {"text <p unclosed", "text"},
      {"<title>only a caption", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(PageText(c.page, true)), c.text) << c.page;
  // A page of plain text keeps what looks like markup.
  EXPECT_EQ(Utf8(PageText("  <b>plain</b> &amp;\r\n text ", false)), "<b>plain</b> &amp; text");
}

// The text a snippet is cut from: 26 words, 131 characters.
constexpr char16_t kWords[] =
    u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
    u"sigma tau upsilon phi chi psi omega one two";

TEST(SnippetAround, CutBetweenWordsAroundTheFirstHit) {
  struct Case {
    std::u16string text;
    std::u16string_view search;
    const char* snippet;
    const char* hit;  // the part of the snippet marked as the hit
  };
  const std::vector<Case> cases = {
      // At the start: the whole room after the hit.
      {kWords, u"alpha",
       "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron\u2026",
       "alpha"},
      // In the middle: at most 30 characters before it, cut after a blank.
      {kWords, u"OMICRON",
       "\u2026iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega\u2026",
       "omicron"},
      // Near the end: what the end leaves over goes before the hit.
      {kWords, u"two",
       "\u2026kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega one two",
       "two"},
      // The first of several; in any case of ASCII letters; blanks of the search made one.
      {u"Quick brown. quick brown again", u"quick   brown", "Quick brown. quick brown again",
       "Quick brown"},
      // Cuts inside words move out of them, towards the hit.
      {kWords, u"ambd",
       "\u2026zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon\u2026",
       "ambd"},
      // The hit inside a long word: the word is shown from its start.
      {u"intro xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxHIT " + std::u16string(kWords), u"hit",
       "\u2026xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxHIT alpha beta gamma delta epsilon zeta eta "
       "theta\u2026",
       "HIT"},
      // Not in the text (it matched markup only): the text's beginning, nothing marked.
      {kWords, u"title",
       "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron\u2026",
       ""},
      {u"short page", u"zzz", "short page", ""},
      {u"", u"x", "", ""},
  };
  for (const Case& c : cases) {
    const SearchSnippet snippet = SnippetAround(c.text, c.search);
    EXPECT_EQ(Utf8(snippet.text), c.snippet) << Utf8(c.search);
    EXPECT_EQ(Utf8(snippet.text.substr(snippet.hit_begin, snippet.hit_length)), c.hit)
        << Utf8(c.search);
    EXPECT_LE(snippet.text.size(), kSnippetLength + 12) << Utf8(c.search);
  }
}

TEST(SnippetAround, WordsTooLongToShowAreCutWithoutSplittingACharacter) {
  // One long word with the hit in its middle, emoji (two UTF-16 units each) around it, placed so
  // that both cuts fall between the halves of one.
  std::u16string word;
  for (int i = 0; i < 50; ++i) word += u"ab\U0001F600";
  const std::u16string text = word + u"a" + u"HIT" + word;
  const SearchSnippet snippet = SnippetAround(text, u"hit");
  EXPECT_EQ(snippet.text.front(), u'\u2026');
  EXPECT_EQ(snippet.text.back(), u'\u2026');
  EXPECT_EQ(snippet.text.substr(snippet.hit_begin, snippet.hit_length), u"HIT");
  EXPECT_EQ(snippet.text.size(), 84u);
  for (size_t i = 0; i < snippet.text.size(); ++i) {
    const char16_t c = snippet.text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      ASSERT_LT(i + 1, snippet.text.size());
      EXPECT_TRUE(snippet.text[i + 1] >= 0xDC00 && snippet.text[i + 1] <= 0xDFFF) << i;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      ASSERT_GT(i, 0u);
      EXPECT_TRUE(snippet.text[i - 1] >= 0xD800 && snippet.text[i - 1] <= 0xDBFF) << i;
    }
  }
  // A search longer than the whole room shows just the hit.
  const std::u16string long_search(100, u'a');
  const SearchSnippet whole = SnippetAround(u"x " + long_search + u" y", long_search);
  EXPECT_EQ(whole.text, u"\u2026" + long_search + u"\u2026");
  EXPECT_EQ(whole.hit_begin, 1u);
  EXPECT_EQ(whole.hit_length, 100u);
}

TEST(PageSnippet, FromThePagesTextAndTheSearchText) {
  struct Case {
    const char* page;
    const char* record;
    const char* search;  // as SearchTextOf gives it
    const char* snippet;
    const char* hit;
  };
  const std::vector<Case> cases = {
      {"<title>Fox</title><p>The <b>Quick</b> Brown fox</p>", "1.HTM", "quick",
       "The Quick Brown fox", "Quick"},
      // The hit in the text as decoded: a reference, a UTF-8 search text, a Windows-1252 page.
      {"<p>Tom &amp; Jerry</p>", "2.HTML", "tom & jerry", "Tom & Jerry", "Tom & Jerry"},
      {"<p>caf\xE9 au lait</p>", "3.HTM", "caf\xC3\xA9", "caf\u00E9 au lait", "caf\u00E9"},
      // Markup only: the start of the text.
      {"<title>T</title><p>body text</p>", "4.HTM", "title", "body text", ""},
      {"plain <b>text</b> page", "NOTES.TXT", "<b>", "plain <b>text</b> page", "<b>"},
  };
  for (const Case& c : cases) {
    const SearchSnippet snippet = PageSnippet(c.page, c.record, c.search);
    EXPECT_EQ(Utf8(snippet.text), c.snippet) << c.page;
    EXPECT_EQ(Utf8(snippet.text.substr(snippet.hit_begin, snippet.hit_length)), c.hit) << c.page;
  }
}

}  // namespace
}  // namespace ebook
