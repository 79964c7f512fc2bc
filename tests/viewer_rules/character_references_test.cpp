#include "viewer/rules/character_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ebook {
namespace {

TEST(DecodeCharacterReferences, Table) {
  struct Case {
    std::u16string text;
    std::u16string decoded;
  };
  const std::vector<Case> cases = {
      {u"plain text", u"plain text"},
      // Numeric, decimal and hexadecimal, either case of x and of the digits.
      {u"A &#8212; B", u"A \u2014 B"},
      {u"&#x2014;&#X2014;&#x2a;&#X2A;", u"\u2014\u2014**"},
      {u"&#128214;", u"\U0001F4D6"},
      {u"&#0065;&#x00041;", u"AA"},
      // The ";" of a numeric reference may be missing; the digits end it.
      {u"&#65B &#x41G", u"AB AG"},
      // Numbers that name no character.
      {u"&#0;&#xD800;&#x110000;&#99999999999999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // 128-159 as Windows-1252; its unassigned bytes keep their code.
      {u"&#150;&#x80;&#x81;", u"\u2013\u20AC\u0081"},
      // No digits: no reference.
      {u"&#; &#x; &#xG; &# 1", u"&#; &#x; &#xG; &# 1"},
      // Named references of every group, and names that differ only in case.
      {u"&amp; &lt; &gt; &quot; &apos;", u"& < > \" '"},
      {u"&nbsp;&copy;&eacute;&Eacute;&yuml;&Yuml;", u"\u00A0\u00A9\u00E9\u00C9\u00FF\u0178"},
      {u"&mdash;&ndash;&hellip;&rsquo;&euro;&trade;", u"\u2014\u2013\u2026\u2019\u20AC\u2122"},
      {u"&alpha;&Omega;&thetasym;&rarr;&hArr;&lang;&rang;",
       u"\u03B1\u03A9\u03D1\u2192\u21D4\u27E8\u27E9"},
      {u"&AMP;&COPY;", u"&\u00A9"},
      // Old names also without ";", the longest that fits; the others need it.
      {u"Tom &amp Jerry &copy2024 &notit", u"Tom & Jerry \u00A92024 \u00ACit"},
      {u"&mdash &hellip &apos", u"&mdash &hellip &apos"},
      // Unknown names, a lone "&", and a reference cut short stay as they are.
      {u"&bogus; & &; &a", u"&bogus; & &; &a"},
      {u"R&D &AMp;", u"R&D &AMp;"},
      // A decoded "&" starts nothing new.
      {u"&amp;lt; &#38;#65;", u"&lt; &#65;"},
      {u"&", u"&"},
      {u"&#", u"&#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeCharacterReferences(c.text), c.decoded)
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST(TitleText, BookTextDecodedThenTrimmed) {
  struct Case {
    std::string title;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"Intro &#8212; Tom &amp; Jerry", u"Intro \u2014 Tom & Jerry"},
      // UTF-8 and Windows-1252 titles, references in both.
      {"Caf\xC3\xA9 &euro;", u"Caf\u00E9 \u20AC"},
      {"Caf\xE9 &euro;", u"Caf\u00E9 \u20AC"},
      // Blanks a reference stood for are trimmed too; a no-break space is not a blank.
      {"&#32;&#10;Title&#9;", u"Title"},
      {"&nbsp;Title", u"\u00A0Title"},
      {"&lt;b&gt;bold&lt;/b&gt;", u"<b>bold</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleText(c.title), c.text) << c.title;
}

}  // namespace
}  // namespace ebook
