// What the pages' links, style sheets and anchors lead to, checked as the engine reads them:
// every address it loads is checked, and what it reads as a file of the book is not warned of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"

namespace ebook {
namespace {

using testing_support::FolderFiles;

// Builds the sample folder with a few files added or replaced and compares the builder's warnings
// with those a case lists. All cases run through one test body, which turns the short form of each
// warning into the full line the builder prints. The first suite holds links that must pass, with
// one warning in it to mark the boundary; in the second every case must be warned of. A warning
// never stops the build: the book has to be there in each case.
struct LinkCase {
  const char* what;
  FolderFiles changes;  // added to or replacing files of the sample folder
  // Expected warnings, each "relative path:line: text", in their order.
  std::vector<std::string> warnings;
};

// Lets GoogleTest print a failing case by its description instead of its bytes.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.what;
}

// Holds no state, since each run makes its own temporary folder; it is there so that both suites
// below can use the same test body.
class PageLinkChecks : public testing::TestWithParam<LinkCase> {};

TEST_P(PageLinkChecks, WarnOfWhatTheReaderWouldMissAndBuildTheBook) {
  const LinkCase& c = GetParam();
  testing_support::TempFolder folder;
  FolderFiles files = testing_support::SampleFolder();
  // Assigning by name replaces a sample file of that name and adds the others, so a case may bring
  // its own toc.txt or book.ini.
  for (const auto& [name, content] : c.changes) files[name] = content;
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  // Checked with warnings present too: they go to the error stream but leave the exit code at
  // success.
  EXPECT_EQ(result.code, kExitDone) << result.err;
  std::string expected;
  for (const std::string& warning : c.warnings) {
    // The first colon followed by a space ends the place. In "css/site.css:3: the link ..." the
    // colon before the 3 has no space after it, so the place is "css/site.css:3" and the text
    // starts two characters after the colon found. A file name containing ": " would be split in
    // the wrong spot.
    const size_t colon = warning.find(": ");
    // The builder prints the path it was given, so the temporary folder is put in front and ":
    // warning: " goes between the place and the text.
    expected += folder / "book/" + warning.substr(0, colon) +
                ": warning: " + warning.substr(colon + 2) + "\n";
  }
  // The whole error stream is compared, so an extra warning or a different order fails, and an
  // empty list demands silence.
  EXPECT_EQ(result.err, expected);
  EXPECT_TRUE(PathExists(folder / "b"));
}

INSTANTIATE_TEST_SUITE_P(
    FalseAlarms, PageLinkChecks,
    testing::Values(
        LinkCase{"character references are decoded as the engine decodes them",
                 {{"a&b.html", "x"},
                  {"caf\xC3\xA9.html", "x"},
                  {"links.html",
                   "<a href=\"a&amp;b.html\">1</a> <a href=\"caf&eacute;.html\">2</a>\n"
                   "<a href=\"caf&#233;.html\">3</a> <a href=a&amp;b.html>4</a>"}},
                 {}},
        LinkCase{"a base folder",
                 {{"sub/x.htm", "<p id=here>"},
                  {"based.html",
                   "<head><base href=\"sub/\"></head><a href=\"x.htm#here\">x</a>"
                   "<img src=\"../pictures/a.png\"><a href=\"/index.htm\">top</a>"}},
                 {}},
        LinkCase{"a base from the book's top and a base of another page",
                 {{"sub/x.htm", "x"},
                  {"deep/one.html", "<base href=\"/sub/\"><a href=x.htm>x</a>"},
                  {"deep/two.html", "<base href=\"../sub/other.htm\"><a href=x.htm>x</a>"}},
                 {}},
        LinkCase{"a base on the web takes relative links out of the book",
                 {{"web.html",
                   "<base href=\"https://example.org/docs/\"><a href=\"gone.htm\">x</a>"
                   "<a href=\"http://ebook/missing.htm\">y</a>"}},
                 {"web.html:1: the link 'http://ebook/missing.htm' names no file of the book"}},
        LinkCase{"places named by id, by <a name>, as escapes, and the top",
                 {{"places.html",
                   "<h1 id=\"intro\">x</h1><a name=\"old-style\"></a><p id=\"caf\xC3\xA9\">"
                   "<a href=\"#intro\">1</a><a href=\"places.html#old-style\">2</a>"
                   "<a href=\"#caf%C3%A9\">3</a><a href=\"#TOP\">4</a><a href=\"#\">5</a>"
                   "<a href=\"#DO#SHOW#hello\">6</a>"},
                  {"toc.txt", "Welcome | index.htm\r\nPlaces | places.html#intro\r\n"}},
                 {}},
        LinkCase{"anchors into pages that are not HTML are not checked",
                 {{"doc.txt", "text"},
                  {"links.html", "<a href=doc.txt#line-3>t</a><img src=\"pictures/a.png#x\">"}},
                 {}},
        LinkCase{"data addresses and fragments in style sheets",
                 {{"sheet.css",
                   "a{background:url(data:image/png;base64,AAAA)} "
                   "b{filter:url(#shadow)} c{background:url(https://example.org/x.png)}"}},
                 {}}));

INSTANTIATE_TEST_SUITE_P(
    MissedBefore, PageLinkChecks,
    testing::Values(
        LinkCase{"a style sheet's addresses start at the sheet",
                 {{"css/site.css",
                   "@import \"base.css\";\nbody { background: url(../pictures/a.png) }\n"
                   "h1 { background: url('img/gone.png') }\n"},
                  {"css/base.css", "p {}"}},
                 {"css/site.css:3: the link 'img/gone.png' names no file of the book"}},
        LinkCase{"style attributes and style elements",
                 {{"styled.html",
                   "<style>\n@import url(gone.css);\n</style>\n"
                   "<p style=\"background: url(gone.png)\">"}},
                 {"styled.html:2: the link 'gone.css' names no file of the book",
                  "styled.html:4: the link 'gone.png' names no file of the book"}},
        LinkCase{"srcset, poster, object data and links of every kind",
                 {{"media.html",
                   "<img srcset=\"pictures/a.png 1x, big.png 2x\">\n"
                   "<video poster=\"still.png\"></video>\n<object data=\"film.svg\"></object>\n"
                   "<link rel=icon href=\"favicon.ico\">"}},
                 {"media.html:1: the link 'big.png' names no file of the book",
                  "media.html:2: the link 'still.png' names no file of the book",
                  "media.html:3: the link 'film.svg' names no file of the book",
                  "media.html:4: the link 'favicon.ico' names no file of the book"}},
        LinkCase{"pages the engine reads as HTML whatever their extension",
                 {{"a.xhtml", "<a href=\"gone1.htm\"/>"},
                  {"b.XHT", "<a href=\"gone2.htm\"/>"},
                  {"c.shtml", "<!--#include virtual=\"x\" --><a href=gone3.htm>"}},
                 {"a.xhtml:1: the link 'gone1.htm' names no file of the book",
                  "b.XHT:1: the link 'gone2.htm' names no file of the book",
                  "c.shtml:1: the link 'gone3.htm' names no file of the book"}},
        LinkCase{"anchors of links that name no place",
                 {{"places.html",
                   "<h1 id=\"intro\">x</h1>\n<a href=\"#intr\">1</a>\n"
                   "<a href=\"index.htm#nowhere\">2</a> <a href=\"places.html#Intro\">3</a>"}},
                 {"places.html:2: the link '#intr' names no place in its page: there is no "
                  "element with the id or name 'intr'",
                  "places.html:3: the link 'index.htm#nowhere' names no place in its page: "
                  "there is no element with the id or name 'nowhere'",
                  "places.html:3: the link 'places.html#Intro' names no place in its page: "
                  "there is no element with the id or name 'Intro'"}},
        LinkCase{"anchors of the contents and of home",
                 {{"book.ini",
                   "[cSettings]\r\nDATA=1111111111000001000000000000201110\r\n"
                   "home=index.htm#start\r\n[PFiles]\r\nUseTOC=1\r\n"},
                  {"toc.txt", "Welcome | index.htm\r\nGuide | guide/Reading.htm#chapter-2\r\n"}},
                 {"book.ini:3: home 'index.htm#start' names no place in its page: there is no "
                  "element with the id or name 'start'",
                  "toc.txt:2: 'guide/Reading.htm#chapter-2' names no place in its page: there "
                  "is no element with the id or name 'chapter-2'"}},
        LinkCase{"a base that climbs out of the book",
                 {{"up.html", "<base href=\"../../\"><a href=\"x.htm\">x</a>"}},
                 {"up.html:1: the base '../../' leads outside the book"}}));

}  // namespace
}  // namespace ebook
