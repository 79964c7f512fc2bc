// Links of pages to files the book lacks are warned about; the book is built all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "ebook-build/html_page_links.h"
#include "ebook-build/html_simple_scan.h"
#include "ebook-build/page_links.h"
#include "ebook-build/style_sheet_links.h"
#include "os/os_files.h"

namespace ebook {
namespace {

// Tests how links are found, resolved and reported, from the text of a page up to a whole build.
// Tables of small inputs check the links read from HTML and from style sheets, then the record
// name that a link leads to. Other tests set the two HTML readers against each other,
// ScanPlainPage for simple pages and ReadHtmlPageWithParser for the rest; ReadHtmlPage is the
// entry that covers both. The last tests build real folders and compare the warnings as exact
// text, which also fixes their order.
struct FoundLinks {
  const char* what;
  std::string html;
  std::vector<std::pair<std::string, int>> links;  // target, line
};

void PrintTo(const FoundLinks& c, std::ostream* os) {
  *os << c.what;
}

// Plain TESTs further down use this suite name too. The table's cases are registered as
// Cases/PageLinkSearch, so GoogleTest does not see two fixtures in one suite; the prefix in the
// instantiation must stay.
class PageLinkSearch : public testing::TestWithParam<FoundLinks> {};

TEST_P(PageLinkSearch, FindsTheAddressesTheEngineLoads) {
  std::vector<std::pair<std::string, int>> found;
  for (const PageLink& link : ReadHtmlPage(GetParam().html).links)
    found.emplace_back(link.target, link.line);
  // Compares vectors, so the order of the links and any repeated link count, not just which
  // targets were found.
  EXPECT_EQ(found, GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageLinkSearch,
    testing::Values(
        FoundLinks{
            "any letter case", "<A HREF=\"a.htm\"><IMG Src='b.png'>", {{"a.htm", 1}, {"b.png", 1}}},
        FoundLinks{"unquoted and spaced values",
                   "<img src=c.png alt=x><a  href = \"d.htm\" >",
                   {{"c.png", 1}, {"d.htm", 1}}},
        FoundLinks{"a quoted > does not end the tag",
                   "<a title=\"x > y\" href=\"i.htm\">",
                   {{"i.htm", 1}}},
        FoundLinks{"line of the value", "<p>\n<a\nhref=\n'x.htm'>", {{"x.htm", 4}}},
        FoundLinks{"comments are passed over",
                   "<!-- <a href=\"e.htm\"> -->\n<a href=f.htm>",
                   {{"f.htm", 2}}},
        FoundLinks{"script insides are passed over, style sheets are read",
                   "<script>var s = '<a href=\"g.htm\">';</SCRIPT>"
                   "<style>a { background: url(x.png) } <img src=y.png></style><img src=z.png>",
                   {{"x.png", 1}, {"z.png", 1}}},
        FoundLinks{"text and other attributes are not links",
                   "<p>write href=\"h.htm\" like this</p><a data-href=\"k.htm\" hreflang=en>",
                   {}},
        FoundLinks{"character references are decoded",
                   "<a href=\"a&amp;b.html\">1</a><a href=\"caf&eacute;.html\">2</a>"
                   "<a href=\"x&#47;y&#x2E;htm\">3</a>",
                   {{"a&b.html", 1}, {"caf\xC3\xA9.html", 1}, {"x/y.htm", 1}}},
        FoundLinks{"srcset candidates, with and without descriptors",
                   "<img srcset=\"a.png 1x, b.png 2x,c.png\" src=d.png>\n"
                   "<picture><source srcset=\"wide.png 600w,\n narrow.png\"></picture>",
                   {{"a.png", 1},
                    {"b.png", 1},
                    {"c.png", 1},
                    {"d.png", 1},
                    {"wide.png", 2},
                    {"narrow.png", 2}}},
        FoundLinks{"a video's poster, an object's data, a background",
                   "<body background=bg.png><video poster=p.png src=v.webm></video>"
                   "<object data=o.svg></object><table><tr><td background=t.png>x</td></tr>"
                   "</table><div data=no.htm poster=no.png></div>",
                   {{"bg.png", 1}, {"p.png", 1}, {"v.webm", 1}, {"o.svg", 1}, {"t.png", 1}}},
        FoundLinks{"links of every kind and style attributes",
                   "<link rel=icon href=i.ico><link rel=preload href=f.woff2>"
                   "<p style=\"background: url('s.png')\">",
                   {{"i.ico", 1}, {"f.woff2", 1}, {"s.png", 1}}},
        FoundLinks{"imports of a style element, at their lines",
                   "<style>\n@import \"i.css\";\n@import url(j.css) screen;\n</style>",
                   {{"i.css", 2}, {"j.css", 3}}},
        FoundLinks{"the base is no link", "<base href=\"sub/\"><a href=a.htm>", {{"a.htm", 1}}},
        FoundLinks{"a page cut inside a tag, which the engine drops", "<a href=\"j.htm\"", {}},
        FoundLinks{"a page that is not UTF-8 is read as Latin-1",
                   "<a href=\"caf\xE9.htm\">caf\xE9</a>",
                   {{"caf\xC3\xA9.htm", 1}}},
        FoundLinks{"text of every kind between the tags",
                   "<p>Don't <b>stop</b> > here <a href=a.htm>x</a> 3 < 4 &lt; <img src=b.png>",
                   {{"a.htm", 1}, {"b.png", 1}}},
        FoundLinks{"a comment holding tags and text",
                   "<!-- x <a href=e.htm> y --> z <a href=f.htm> <!-- a > b --!> <a href=g.htm>",
                   {{"f.htm", 1}, {"g.htm", 1}}},
        FoundLinks{"a script holding < and >",
                   "<script>if (a > b && c < d) x = '<a href=no.htm>';</script> <a href=yes.htm>",
                   {{"yes.htm", 1}}},
        FoundLinks{"a style element after text, and lines after long text",
                   "text > more <style>p { background: url(s.png) }</style>\nline two\n\n"
                   "<a href=x.htm>",
                   {{"s.png", 1}, {"x.htm", 4}}},
        FoundLinks{
            "an attribute without a value, at its name's line", "<p>\n<a\nhref>x</a>", {{"", 3}}},
        FoundLinks{"an XHTML page with self-closed tags",
                   "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                   "<body><img src=\"a.png\"/><a href=\"b.xhtml\"/></body></html>",
                   {{"a.png", 2}, {"b.xhtml", 2}}}));

// The first of two base elements wins, as in HTML. An id makes a place on any element, but a name
// does so only on an "a", which is why the name on the "p" is not in the list. The places are kept
// with their references decoded, in page order.
TEST(PageLinkSearch, FindsThePlacesAndTheBase) {
  const HtmlPageLinks page = ReadHtmlPage(
      "<base href=\"first/\"><base href=\"second/\">\n<h1 id=\"intro\">x</h1><a name=old></a>"
      "<p name=\"not-a-place\"><a id=\"caf&eacute;\">");
  EXPECT_EQ(page.anchors, (std::vector<Bytes>{"intro", "old", "caf\xC3\xA9"}));
  // Has to stop the test when there is no base, because the next two lines look inside it.
  ASSERT_TRUE(page.base);
  EXPECT_EQ(page.base->target, "first/");
  EXPECT_EQ(page.base->line, 1);
}

// Pages nesting elements far deeper than any page does are not parsed (the parse would take time
// growing with the square of the depth); elements that close themselves do not count. A plain
// page is read by the quick scan at any depth.
TEST(PageLinkSearch, LeavesOutPagesNestedTooDeeply) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<div>";
  EXPECT_EQ(ReadHtmlPage(deep + "<a href=x.htm>").links.size(), 1u);
  // Differs from the line above only by the "&amp;", which sends the page from the quick scan to
  // the parser. There the 200000 open elements are too many, and not_read tells why the page was
  // left out.
  EXPECT_NE(ReadHtmlPage(deep + "<a href=\"a&amp;b.htm\">").not_read, "");
  std::string closed;
  // Neither the "p" nor the "li" has an end tag, but each </div> closes what is open inside it.
  // The depth is therefore back to zero after each round, however many rounds there are. A depth
  // count that only subtracted written end tags would grow by two a round and refuse this page.
  for (int i = 0; i < 50000; ++i) closed += "<div><p>text<li>item<b>x</b></div>";
  EXPECT_EQ(ReadHtmlPage(closed).not_read, "");
  std::string wide;
  // Each <p> ends the one before it, and "img" and "br" never hold anything, so 50000 rounds make
  // a long page but not a deep one. The count of links below proves that the page was read to its
  // end.
  for (int i = 0; i < 50000; ++i) wide += "<p>para<img src=a.png><br>";
  const HtmlPageLinks read = ReadHtmlPage(wide);
  EXPECT_EQ(read.not_read, "");
  EXPECT_EQ(read.links.size(), 50000u);
}

// Turns links into pairs that GoogleTest can compare and print. Only target and line are kept, so
// two readings that agree on these count as equal.
std::vector<std::pair<std::string, int>> LinksOf(const HtmlPageLinks& page) {
  std::vector<std::pair<std::string, int>> links;
  for (const PageLink& link : page.links) links.emplace_back(link.target, link.line);
  return links;
}

// The quick scan of plain pages gives what the parser gives, or leaves the page to it: pages put
// together at random from pieces of every kind, both readings compared.
TEST(PageLinkSearch, TheQuickScanReadsPlainPagesAsTheParserDoes) {
  // Many pieces are broken or out of place on purpose: tags cut short, table parts without a
  // table, end tags without a start, a byte that is not UTF-8. Joined at random they also make
  // constructs that no single piece holds, such as a tag left open by "<a href" and ended by the
  // ">" of a later piece. A new piece needs no expected result, since the parser's reading is the
  // measure.
  static const char* const kPieces[] = {"<a href=\"x.htm\">",
                                        "<a HREF='y.htm' href=z.htm>",
                                        "<img src=p.png>",
                                        "<p>",
                                        "</p>",
                                        "text ",
                                        "\n",
                                        "\r\n",
                                        "<table>",
                                        "<tr>",
                                        "<td background=t.png>",
                                        "</td>",
                                        "</table>",
                                        "<div id=d1>",
                                        "</div>",
                                        "<!-- c <a href=no.htm> -->",
                                        "<!-->",
                                        "--!>",
                                        "<script>var a = '<a href=s.htm>'; if (a < b) {}</script>",
                                        "<script><!--</script>",
                                        "<style>p{background:url(st.png)}</style>",
                                        "<b>",
                                        "</b>",
                                        "<a name=n1>",
                                        "</a>",
                                        "<form id=f1>",
                                        "</form>",
                                        "<body background=bg.png>",
                                        "<html lang=en>",
                                        "<head>",
                                        "<title>t <a href=ti.htm></title>",
                                        "<li>",
                                        "<ul>",
                                        "</ul>",
                                        "<select><option>",
                                        "<svg><image href=i.png/></svg>",
                                        "<base href=sub/>",
                                        "<td id=c1>",
                                        "&amp;",
                                        "<a href=\"a&amp;b.htm\">",
                                        "<p style=\"background:url(ps.png)\">",
                                        "<video poster=v.png>",
                                        "<object data=o.svg>",
                                        "<img srcset=\"s1.png 1x, s2.png 2x\">",
                                        "<textarea><a href=ta.htm></textarea>",
                                        "<frameset>",
                                        "<br/>",
                                        "<a href=x.htm/>",
                                        "<caption>",
                                        "<col id=col1>",
                                        "<tbody>",
                                        "<th>",
                                        "<h1 id=h>",
                                        "</h1>",
                                        "<p id=p1 id=p2>",
                                        "<A NAME=UP>",
                                        "<noscript><a href=ns.htm></noscript>",
                                        "<iframe src=if.htm></iframe>",
                                        "<xmp><a href=x.htm></xmp>",
                                        "</br>",
                                        "<!DOCTYPE html>",
                                        "<?xml?>",
                                        "< a",
                                        "</ x>",
                                        "caf\xC3\xA9",
                                        "<a href=caf\xC3\xA9.htm>",
                                        "\xE9",
                                        "<a title=\"1 > 0\" href=q.htm>",
                                        "<a href=\"w.htm\"title=x>",
                                        "<a href=>",
                                        "<a href",
                                        "<td style=\"x:url(ts.png)\">",
                                        "<table id=t2>",
                                        "<p/>",
                                        "<my-tag id=m>",
                                        "<image src=im.png>",
                                        "<a href=\"v>w</b>x.htm\">",
                                        "padding\x7fpadding"};
  // A fixed seed makes the same pages on every run, so a failure can be repeated. Adding, removing
  // or reordering pieces changes which pages are made.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The lowest bits of such
    // a sequence repeat quickly: an odd factor and an odd addend make the last bit simply
    // alternate. That is why the low eight bits are shifted out before the callers take a
    // remainder.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int plain = 0;
  for (int page_number = 0; page_number < 20000; ++page_number) {
    std::string html;
    // Gives 1 to 30 pieces, so no page is empty.
    const uint32_t pieces = 1 + next() % 30;
    for (uint32_t i = 0; i < pieces; ++i) html += kPieces[next() % std::size(kPieces)];
    // Made anew for each page, so that nothing gathered from one page, even one the scan gave up
    // on, can show up in the next.
    PageLinkCollector collector;
    // A false result means the page is left to the parser; there is no second reading to compare,
    // so the page is skipped and not counted.
    if (!ScanPlainPage(html, collector)) continue;
    ++plain;
    const HtmlPageLinks quick = collector.finish();
    const HtmlPageLinks parsed = ReadHtmlPageWithParser(html);
    // Stops at the first page that differs and prints its HTML, which is enough to repeat the case
    // alone.
    ASSERT_EQ(LinksOf(quick), LinksOf(parsed)) << html;
    ASSERT_EQ(quick.anchors, parsed.anchors) << html;
    // Checks that both readings found a base or both found none. The pieces hold a single kind of
    // base, so its address is not compared.
    ASSERT_EQ(quick.base.has_value(), parsed.base.has_value()) << html;
  }
  // Guards the loop above: if the quick scan turned down every page, nothing would be compared and
  // the test would still pass. More than 1000 of the 20000 pages must have been read by it.
  EXPECT_GT(plain, 1000) << "plain pages are read by the quick scan";
}

// Pages the quick scan leaves to the parser, which is given them with their text cut short: the
// values of their attributes must reach it as written.
TEST(PageLinkSearch, TheParserReadsValuesThatHoldTagsAsWritten) {
  // An empty target says that the page must give no link at all. The other cases expect exactly
  // one link, with its value unchanged to the last character.
  const struct {
    const char* what;
    std::string html;
    std::string target;
  } kCases[] = {
      {"a value holding text between > and <", "<a href=\"a>b</b> c.htm\">", "a>b</b> c.htm"},
      {"a value holding a tag of its own", "<p>x <a href=\"x>y<z>w<v.htm\">", "x>y<z>w<v.htm"},
      {"after a comment that holds a quote", "<!-- a>b <c d=\"e --> <a href=\"p>q<r.htm\">",
       "p>q<r.htm"},
      {"after a script that holds a quote", "<script>a<b c=\"</script><a href=\"x>y<z.htm\">",
       "x>y<z.htm"},
      {"after a script that holds a comment's start",
       "<script><!-- a</script> <a href=\"s>t<u.htm\">", "s>t<u.htm"},
      {"an attribute name holding = and a quote", "<a =\" b=\"c>RUN<d.htm\">", ""},
      {"after a title in svg, which holds tags",
       "<svg><title><a title=\"</title> <b>RUN</b>\" href=\"k>l<m.htm\"></svg>", "k>l<m.htm"},
  };
  for (const auto& c : kCases) {
    // Calls the parser's reader directly, so that the quick scan cannot answer for any of these
    // pages.
    const HtmlPageLinks page = ReadHtmlPageWithParser(c.html);
    std::vector<std::string> targets;
    for (const PageLink& link : page.links) targets.emplace_back(link.target);
    // Needs its own branch: a list made from an empty target would hold one empty string, which is
    // not the same as an empty list.
    if (c.target.empty()) {
      EXPECT_EQ(targets, std::vector<std::string>{}) << c.what;
    } else {
      EXPECT_EQ(targets, std::vector<std::string>{c.target}) << c.what;
    }
  }
}

// A DEL, which the parser replaces: the quick scan, which reads eight bytes at a time, must see
// it wherever it stands and leave the page to the parser.
TEST(PageLinkSearch, TheQuickScanLeavesPagesWithADeleteToTheParser) {
  // The DEL stands at offset 26 plus the shift, as "<p>some text <a href=\"page" is 26 bytes long.
  // Shifts 0 to 7 put it at offsets 26 to 33, which covers each of the eight places in a block of
  // eight bytes.
  for (size_t shift = 0; shift < 8; ++shift) {
    // The hex escape ends at the "n" because that is no hex digit. With a letter from a to f right
    // after \x7f, the compiler would read it as part of the escape.
    const std::string html = std::string(shift, ' ') + "<p>some text <a href=\"page\x7fname.htm\">";
    EXPECT_EQ(LinksOf(ReadHtmlPage(html)), LinksOf(ReadHtmlPageWithParser(html))) << shift;
    // The comparison above would also hold if both readings dropped the DEL. This line rules that
    // out: the name must not come out as if the byte had never been there.
    EXPECT_NE(LinksOf(ReadHtmlPage(html))[0].first, "pagename.htm") << shift;
  }
}

struct SheetLinks {
  const char* what;
  std::string css;
  std::vector<std::pair<std::string, int>> links;
};

void PrintTo(const SheetLinks& c, std::ostream* os) {
  *os << c.what;
}

class StyleSheetSearch : public testing::TestWithParam<SheetLinks> {};

// Like the page search, compares targets, lines and order together. The sheet is given by itself
// here, so lines count from its own first character; in a style element they count from the start
// of the page, as the cases above show.
TEST_P(StyleSheetSearch, FindsUrlsAndImports) {
  std::vector<std::pair<std::string, int>> found;
  for (const PageLink& link : FindStyleSheetLinks(GetParam().css))
    found.emplace_back(link.target, link.line);
  EXPECT_EQ(found, GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyleSheetSearch,
    testing::Values(
        SheetLinks{"plain, quoted and spaced",
                   "a{background:url(x.png)} b{background:URL( \"y.png\" )} c{src:url('z.woff')}",
                   {{"x.png", 1}, {"y.png", 1}, {"z.woff", 1}}},
        SheetLinks{"imports as strings and as url()",
                   "@import \"a.css\";\n@import url(b.css) print;\n@IMPORT 'c.css';",
                   {{"a.css", 1}, {"b.css", 2}, {"c.css", 3}}},
        SheetLinks{"comments and strings are no addresses",
                   "/* url(no.png) */ p:after { content: \"url(q.png)\" } i { x: myurl(r.png) }",
                   {}},
        SheetLinks{"escapes are undone",
                   "a{b:url(caf\\E9 .png)} c{d:url(\"q\\\"uote.png\")} e{f:url(sp\\ ace.png)}",
                   {{"caf\xC3\xA9.png", 1}, {"q\"uote.png", 1}, {"sp ace.png", 1}}},
        SheetLinks{"a sheet cut inside an address", "a{b:url(cut.png", {{"cut.png", 1}}}));

// The page is given as a record name, in capitals and with its folder, because relative links
// start from there. The record is left empty for kinds other than kRecord.
struct Resolution {
  std::string page;
  std::string target;
  LinkKind kind;
  std::string record;
};

void PrintTo(const Resolution& c, std::ostream* os) {
  *os << c.page << " -> " << c.target;
}

class LinkResolution : public testing::TestWithParam<Resolution> {};

TEST_P(LinkResolution, NamesTheRecordTheViewerWouldAskFor) {
  const ResolvedLink resolved = ResolvePageLink(GetParam().page, GetParam().target);
  EXPECT_EQ(resolved.kind, GetParam().kind);
  // Only a link to a record has a name worth comparing; for the other kinds the test asks nothing
  // of record_name.
  if (GetParam().kind == LinkKind::kRecord) {
    EXPECT_EQ(resolved.record_name, GetParam().record);
  }
}

// Lies exactly one folder deep, so one ".." reaches the top of the book and a second one leaves
// it.
constexpr const char* kPage = "GUIDE/READING.HTM";

// Worked through for "./a/./b/../c.htm": start in GUIDE/, enter a, enter b, leave b, and the name
// in capitals is GUIDE/A/C.HTM. Escapes are undone before the capitals, so "my%41.htm" becomes
// MYA.HTM. Only ASCII letters are raised: the bytes C3 A9 stay as they are. The host "ebook" means
// the book itself, and any other host is ignored. A "#DO#" command is ignored even with a page
// name in front of it, in either letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkResolution,
    testing::Values(
        Resolution{kPage, "other.htm", LinkKind::kRecord, "GUIDE/OTHER.HTM"},
        Resolution{kPage, "../Index.htm", LinkKind::kRecord, "INDEX.HTM"},
        Resolution{kPage, "./a/./b/../c.htm", LinkKind::kRecord, "GUIDE/A/C.HTM"},
        Resolution{kPage, "/style.css", LinkKind::kRecord, "STYLE.CSS"},
        Resolution{kPage, "http://ebook/Pictures/a.png", LinkKind::kRecord, "PICTURES/A.PNG"},
        Resolution{kPage, "reading.htm?x=1#part", LinkKind::kRecord, "GUIDE/READING.HTM"},
        Resolution{kPage, "my%20page.htm", LinkKind::kRecord, "GUIDE/MY PAGE.HTM"},
        Resolution{kPage, "my%41.htm", LinkKind::kRecord, "GUIDE/MYA.HTM"},
        Resolution{kPage, "sub\\a.htm", LinkKind::kRecord, "GUIDE/SUB/A.HTM"},
        Resolution{kPage, "pics/", LinkKind::kRecord, "GUIDE/PICS/"},
        Resolution{kPage, "caf\xC3\xA9.htm", LinkKind::kRecord, "GUIDE/CAF\xC3\xA9.HTM"},
        Resolution{kPage, "../../x.htm", LinkKind::kOutside, ""},
        Resolution{"INDEX.HTM", "../x.htm", LinkKind::kOutside, ""},
        Resolution{kPage, "https://example.org/a.htm", LinkKind::kIgnored, ""},
        Resolution{kPage, "HTTP://example.org/", LinkKind::kIgnored, ""},
        Resolution{kPage, "mailto:someone@example.org", LinkKind::kIgnored, ""},
        Resolution{kPage, "javascript:history.back()", LinkKind::kIgnored, ""},
        Resolution{kPage, "file:///etc/passwd", LinkKind::kIgnored, ""},
        Resolution{kPage, "//cdn.example.org/x.js", LinkKind::kIgnored, ""},
        Resolution{kPage, "#top", LinkKind::kIgnored, ""},
        Resolution{kPage, "#do#show#hello%20world", LinkKind::kIgnored, ""},
        Resolution{kPage, "page.htm#DO#EXIT#", LinkKind::kIgnored, ""},
        Resolution{kPage, "  ", LinkKind::kIgnored, ""},
        Resolution{kPage, "?again", LinkKind::kIgnored, ""}));

TEST(LinkWarnings, NameThePageAndLineAndLetTheBookBeBuilt) {
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  // The mixed case of the extension is part of the test: the file must still be checked as a page.
  // The two links marked fine differ in letter case from each other's style, and match because
  // record names are all in capitals.
  files["guide/links.HTML"] =
      "<html>\n"
      "<a href=\"Reading.htm\">fine</a> <a href=\"../PICTURES/A.PNG\">fine</a>\n"
      "<a href=\"missing.htm\">broken</a>\n"
      "<img src=\"../../outside.png\">\n"
      "<a href=\"#DO#FIND#\">command</a> <a href=\"https://example.org/\">web</a>\n"
      "<a href=\"../toc.txt\">builder file</a>\n"
      "</html>\n";
  // Holds the same broken link as the page above but is no HTML page by its extension, so the
  // expected output has no line for it.
  files["notes.txt"] = "<a href=\"missing.htm\">not a page to check</a>";
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // Warnings alone must not hold the book back: the exit code is that of success and the file is
  // written.
  EXPECT_TRUE(PathExists(folder / "b"));
  const std::string page = folder / "book/guide/links.HTML";
  EXPECT_EQ(result.err,
            page + ":3: warning: the link 'missing.htm' names no file of the book\n" + page +
                ":4: warning: the link '../../outside.png' leads outside the book\n" + page +
                ":6: warning: the link '../toc.txt' names no file of the book\n");
}

// Links as documentation generators write them: escaped names, style sheets and scripts with a
// version query, pages with anchors. Only the links that would fail in the viewer are warned of.
TEST(LinkWarnings, ReadQueriesAnchorsAndEscapesAsTheViewerDoes) {
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  files["docs/caf\xC3\xA9.html"] = "<h1 id=menu>caf\xC3\xA9</h1>";
  files["docs/_static/basic.css"] = "p {}";
  // The query is part of this file's name. A link with a query is good if the book has a file
  // under the name with the query, as here, or under the name without it, as with basic.css?v=2.1.
  // There is no plain search.html, so "?q=other" finds neither.
  files["docs/search.html?q=word"] = "a page saved with its query";
  // A "?" after the "#" belongs to the anchor, so the link to reading.htm asks for the place
  // 'part?2', not for a query. An escaped "%23" is the reverse: it becomes a "#" inside the file
  // name and starts no anchor, so the last link looks for a file that is not there.
  files["docs/index.html"] =
      "<link rel=stylesheet href=\"_static/basic.css?v=2.1\">\n"
      "<a href=\"caf%C3%A9.html#menu\">caf\xC3\xA9</a> <a href=\"Caf\xC3\xA9.html\">raw</a>\n"
      "<a href=\"search.html?q=word\">saved search</a>\n"
      "<a href=\"search.html?q=other\">no such search</a>\n"
      "<script src=\"_static/gone.js?v=2.1\"></script>\n"
      "<a href=\"../guide/reading.htm#part?2\">anchor with a question mark</a>\n"
      "<a href=\"caf%C3%A9.html%23menu\">escaped anchor</a>\n";
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone);
  const std::string page = folder / "book/docs/index.html";
  EXPECT_EQ(result.err,
            page + ":4: warning: the link 'search.html?q=other' names no file of the book\n" +
                page + ":5: warning: the link '_static/gone.js?v=2.1' names no file of the book\n" +
                page + ":7: warning: the link 'caf%C3%A9.html%23menu' names no file of the book\n" +
                page +
                ":6: warning: the link '../guide/reading.htm#part?2' names no place in its page: "
                "there is no element with the id or name 'part?2'\n");
}

}  // namespace
}  // namespace ebook
