// Links of pages to files the book lacks are warned about; the book is built all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "ebook-build/page_links.h"
#include "platform/os_files.h"

namespace ebook {
namespace {

struct FoundLinks {
  const char* what;
  std::string html;
  std::vector<std::pair<std::string, int>> links;  // target, line
};

void PrintTo(const FoundLinks& c, std::ostream* os) {
  *os << c.what;
}

class PageLinkSearch : public testing::TestWithParam<FoundLinks> {};

TEST_P(PageLinkSearch, FindsHrefAndSrcInTagsOnly) {
  std::vector<std::pair<std::string, int>> found;
  for (const PageLink& link : FindPageLinks(GetParam().html))
    found.emplace_back(link.target, link.line);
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
        FoundLinks{"script and style insides are passed over",
                   "<script>var s = '<a href=\"g.htm\">';</SCRIPT>"
                   "<style>a { background: url(x.png) } <img src=y.png></style><img src=z.png>",
                   {{"z.png", 1}}},
        FoundLinks{"text and other attributes are not links",
                   "<p>write href=\"h.htm\" like this</p><a data-href=\"k.htm\" hreflang=en>",
                   {}},
        FoundLinks{"a page cut inside a tag", "<a href=\"j.htm\"", {{"j.htm", 1}}},
        FoundLinks{"an unclosed quote ends with the page", "<a href=\"j.htm>", {{"j.htm>", 1}}}));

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
  if (GetParam().kind == LinkKind::kRecord) {
    EXPECT_EQ(resolved.record_name, GetParam().record);
  }
}

constexpr const char* kPage = "GUIDE/READING.HTM";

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
  files["guide/links.HTML"] =
      "<html>\n"
      "<a href=\"Reading.htm\">fine</a> <a href=\"../PICTURES/A.PNG\">fine</a>\n"
      "<a href=\"missing.htm\">broken</a>\n"
      "<img src=\"../../outside.png\">\n"
      "<a href=\"#DO#FIND#\">command</a> <a href=\"https://example.org/\">web</a>\n"
      "<a href=\"../toc.txt\">builder file</a>\n"
      "</html>\n";
  files["notes.txt"] = "<a href=\"missing.htm\">not a page to check</a>";
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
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
  files["docs/caf\xC3\xA9.html"] = "caf\xC3\xA9";
  files["docs/_static/basic.css"] = "p {}";
  files["docs/search.html?q=word"] = "a page saved with its query";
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
                page + ":7: warning: the link 'caf%C3%A9.html%23menu' names no file of the book\n");
}

}  // namespace
}  // namespace ebook
