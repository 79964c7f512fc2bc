// A book shaped like generated documentation (pages in folders, anchors across pages, a style
// sheet and a script with queries, XHTML, SHTML and a page without an extension, a missing page, a
// corrupt record, links out of the book), read in both page deliveries as a browser shows it.
#include <QSignalSpy>

#include "page_input.h"
#include "platform/shell_open.h"
#include "platform/user_store.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/bookmark_page.h"
#include "window_fixture.h"

namespace ebook {
namespace {

constexpr char kTitle[] = "Documentation book";
constexpr char kNumber[] = "D9";

// Links stack at the top, one a line, so that a reader's click finds each.
constexpr char kLinkStyle[] =
    "<style>a{display:block;height:20px;width:400px}body{margin:0}</style>";

TestBook MakeDocumentationBook(char delivery,
                               std::vector<std::pair<std::string, std::string>> toc = {}) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({{18, delivery}, {20, toc.empty() ? '0' : '1'}}),
                 "home=index.html", "[cEve]", "bookmark=1", "[cInfo]",
                 std::string("title=") + kTitle, std::string("enumber=") + kNumber, "[PFiles]",
                 std::string("UseTOC=") + (toc.empty() ? "0" : "1")});
  if (!toc.empty()) book.Toc(toc);
  book.Add("INDEX.HTML",
           std::string("<!DOCTYPE html><html><head>") + kLinkStyle +
               "<link rel=\"stylesheet\" href=\"_static/style.css?v=2.1\">"
               "<script src=\"_static/app.js?v=3\"></script></head><body>"
               "<a id=\"term\" href=\"reference/glossary.html#term-x\">term</a>"
               "<a id=\"search\" href=\"search.html?q=word\">search</a>"
               "<a id=\"missing\" href=\"reference/missing.html#part\">missing</a>"
               "<a id=\"broken\" href=\"broken.html\">broken</a>"
               "<a id=\"web\" href=\"https://www.python.org/doc/\">web</a>"
               "<a id=\"mail\" href=\"mailto:author@example.com?subject=Book\">mail</a>"
               "<a id=\"xhtml\" href=\"ch1.xhtml\">xhtml</a>"
               "<a id=\"shtml\" href=\"inc/page.shtml\">shtml</a>"
               "<a id=\"changes\" href=\"CHANGES\">changes</a>"
               "<a id=\"about\" href=\"ABOUT\">about</a>"
               "<p id=\"t\">index</p><p id=\"s\">no script</p>"
               "<img id=\"logo\" src=\"_images/logo.svg\"></body></html>")
      .Add("_STATIC/STYLE.CSS", "#t { color: rgb(0, 128, 0); }")
      .Add("_STATIC/APP.JS",
           "document.addEventListener('DOMContentLoaded', function () {"
           " document.getElementById('s').textContent = 'script ran'; });")
      .Add("_IMAGES/LOGO.SVG",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\">"
           "<rect width=\"30\" height=\"20\" fill=\"red\"/></svg>")
      // Tall, so that an anchor far down scrolls the page.
      .Add("REFERENCE/GLOSSARY.HTML",
           "<!DOCTYPE html><html><body><p id=\"t\">glossary</p>"
           "<a id=\"back\" href=\"../index.html#s\">back</a>"
           "<a id=\"absolute\" href=\"http://ebook/reference/glossary.html#term-y\">again</a>"
           "<p id=\"term-x\" style=\"margin-top:3000px\">term x</p>"
           "<p id=\"term-y\" style=\"margin-top:3000px\">term y</p>"
           "<p style=\"height:3000px\"></p></body></html>")
      .Add("SEARCH.HTML",
           "<!DOCTYPE html><html><body><p id=\"t\">search</p><p id=\"q\"></p><script>"
           "document.getElementById('q').textContent = location.search;</script></body></html>")
      .Add("CH1.XHTML",
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>one</title></head><body><p id=\"t\">xhtml page</p></body></html>")
      .Add("INC/PAGE.SHTML",
           "<!--#include virtual=\"/inc/head.html\" -->\n<p id=\"t\">shtml page</p>")
      .Add("CHANGES", "changes: none yet\n")
      .Add("ABOUT", "<!DOCTYPE html><html><body><p id=\"t\">about page</p></body></html>")
      .AddCorrupt("BROKEN.HTML");
  return book;
}

// The parameter is DATA position 18: '0' the page protocol, '1' extraction.
class DocumentationBook : public WindowTest, public testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RecordShellOpens(&opened_);
  }
  void TearDown() override { RecordShellOpens(nullptr); }

  bool extraction() const { return GetParam() == '1'; }
  TestBook Book(std::vector<std::pair<std::string, std::string>> toc = {}) const {
    return MakeDocumentationBook(GetParam(), std::move(toc));
  }
  std::string BookmarkKey() const { return BookmarkKeyPath(kTitle, kNumber); }

  static bool Follow(TBB1& window, const QString& id, const QString& mark) {
    const bool clicked = ClickElement(window, id);
    return clicked &&
           WaitUntil([&] { return !window.webbrowser1->Busy() && PageMark(window) == mark; });
  }
  static QString Anchor(TBB1& window) { return Script(window, "location.hash"); }
  static bool Scrolled(TBB1& window) {
    return WaitUntil([&] { return Script(window, "String(window.scrollY > 1000)") == "true"; });
  }
  // The viewer's own page in place of a page: which page (the code element) and why.
  static QString OwnPageSays(TBB1& window) {
    if (Script(window, "document.title") != "This page cannot be shown") return "no own page";
    return Script(window,
                  "document.querySelector('code').textContent + ': ' + "
                  "document.querySelector('p').textContent");
  }

  std::vector<std::string> opened_;
};

TEST_P(DocumentationBook, AnchorsOpenTheirPageScrolledThereAlsoAfterReload) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_EQ(PageMark(*window), "index");

  ASSERT_TRUE(Follow(*window, "term", "glossary"));
  EXPECT_EQ(Anchor(*window), "#term-x");
  EXPECT_TRUE(Scrolled(*window));

  // An address handed to the browser as the contents, home and the command line give it.
  window->OpenPageURL(window->BaseURL + "reference/glossary.html#term-y");
  ASSERT_TRUE(WaitUntil([&] { return Anchor(*window) == "#term-y"; }));
  EXPECT_EQ(PageMark(*window), "glossary");
  EXPECT_TRUE(Scrolled(*window));

  window->SpeedButton3Click();  // Reload
  Pump(300);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(PageMark(*window), "glossary");
  EXPECT_EQ(Anchor(*window), "#term-y");

  // Back into the first page at its own anchor.
  Script(*window, "window.scrollTo(0, 0)");
  ASSERT_TRUE(Follow(*window, "back", "index"));
  EXPECT_EQ(Anchor(*window), "#s");
  if (!extraction()) {
    window->OpenPageURL("http://ebook/REFERENCE/GLOSSARY.HTML#term-x");
    ASSERT_TRUE(WaitUntil([&] { return Anchor(*window) == "#term-x"; }));
    EXPECT_EQ(PageMark(*window), "glossary");
    // A link written with the page protocol's address.
    Script(*window, "window.scrollTo(0, 0)");
    ASSERT_TRUE(ClickElement(*window, "absolute"));
    ASSERT_TRUE(WaitUntil([&] { return Anchor(*window) == "#term-y"; }));
    EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/reference/glossary.html#term-y");
    EXPECT_TRUE(Scrolled(*window));
  }
}

TEST_P(DocumentationBook, FirstPagesWithAnAnchorFromTheCommandLineAndTheContents) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> toc;
  } cases[] = {
      {"command line", {"reference/glossary.html#term-x"}, {}},
      {"contents", {}, {{"Term x", "reference/glossary.html#term-x"}, {"Index", "index.html"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = Open(Book(c.toc), c.arguments);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(PageMark(*window), "glossary");
    EXPECT_EQ(Anchor(*window), "#term-x");
    EXPECT_TRUE(Scrolled(*window));
  }
}

TEST_P(DocumentationBook, QueriesReachTheirFilesAndThePageScriptsSeeThem) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('t')).color"),
            "rgb(0, 128, 0)");
  EXPECT_EQ(Script(*window, "document.getElementById('s').textContent"), "script ran");

  ASSERT_TRUE(Follow(*window, "search", "search"));
  EXPECT_EQ(Script(*window, "document.getElementById('q').textContent"), "?q=word");
}

TEST_P(DocumentationBook, XhtmlShtmlSvgAndPagesWithoutAnExtensionShowAsInABrowser) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_TRUE(WaitUntil([&] {
    return Script(*window, "String(document.getElementById('logo').naturalWidth)") == "30";
  }));
  struct Case {
    const char* link;
    const char* text;  // of the body
    const char* type;
  } cases[] = {
      {"xhtml", "xhtml page", "application/xhtml+xml"},
      {"shtml", "shtml page", "text/html"},
      {"changes", "changes: none yet", "text/plain"},
      // By its content; the engine never takes a local file without an extension for HTML.
      {"about",
       extraction() ? "<!DOCTYPE html><html><body><p id=\"t\">about page</p></body></html>"
                    : "about page",
       extraction() ? "text/plain" : "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    window->OpenPageURL(window->BaseURL + "index.html");
    ASSERT_TRUE(
        WaitUntil([&] { return !window->webbrowser1->Busy() && PageMark(*window) == "index"; }));
    ASSERT_TRUE(ClickElement(*window, c.link));
    EXPECT_TRUE(WaitUntil([&] {
      return !window->webbrowser1->Busy() &&
             Script(*window, "document.body ? document.body.textContent.trim() : ''") == c.text;
    })) << Script(*window, "document.body ? document.body.textContent : ''").toStdString();
    EXPECT_EQ(Script(*window, "document.contentType"), c.type);
  }
}

// Never a blank page nor the engine's error page: the viewer's own page says which page and why,
// and leads back to the first page. Neither it nor an address outside the book becomes the
// bookmark; the last of the book's own pages does.
TEST_P(DocumentationBook, AMissingOrCorruptPageShowsWhichAndWhyAndIsNeverTheBookmark) {
  ASSERT_TRUE(WriteUserString(BookmarkKey(), "bookmark", ""));
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));

  ASSERT_TRUE(ClickElement(*window, "missing"));
  ASSERT_TRUE(WaitUntil([&] { return OwnPageSays(*window) != "no own page"; }))
      << window->webbrowser1->LocationURL().toStdString();
  EXPECT_EQ(OwnPageSays(*window),
            "reference/missing.html: The page reference/missing.html cannot be shown: it is not "
            "in the book.");
  EXPECT_TRUE(window->webbrowser1->LocationURL().endsWith("reference/missing.html#part"))
      << window->webbrowser1->LocationURL().toStdString();
  EXPECT_TRUE(window->webbrowser1->ShowsOwnPage());

  // Its link leads to the first page.
  RunScript(window->webbrowser1->page(), "document.querySelector('a').id = 'first'");
  ASSERT_TRUE(Follow(*window, "first", "index"));
  EXPECT_FALSE(window->webbrowser1->ShowsOwnPage());
  const QString first_page = window->webbrowser1->LocationURL();

  ASSERT_TRUE(ClickElement(*window, "broken"));
  ASSERT_TRUE(WaitUntil([&] { return OwnPageSays(*window) != "no own page"; }));
  EXPECT_TRUE(OwnPageSays(*window).contains(
      "broken.html cannot be shown: its data cannot be inflated (data error)."))
      << OwnPageSays(*window).toStdString();

  QSignalSpy closed(window.get(), &TBB1::Closed);
  window->close();
  ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(ReadUserString(BookmarkKey(), "bookmark"),
            QString::fromStdString(StoredBookmarkOf(first_page.toStdString()).value_or("")));
}

TEST_P(DocumentationBook, LinksOutOfTheBookOpenOnTheDesktopAndThePageStays) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  const QString page = window->webbrowser1->LocationURL();
  ASSERT_TRUE(ClickElement(*window, "web"));
  ASSERT_TRUE(WaitUntil([&] { return !opened_.empty(); }));
  ASSERT_TRUE(ClickElement(*window, "mail"));
  ASSERT_TRUE(WaitUntil([&] { return opened_.size() == 2; }));
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.python.org/doc/",
                                               "mailto:author@example.com?subject=Book"}));
  Pump(300);
  EXPECT_EQ(window->webbrowser1->LocationURL(), page);
  EXPECT_EQ(PageMark(*window), "index");
}

// A bookmark taken at an anchor keeps it and the page opens there again: it names the page as the
// book does, so also an extracted book, whose page folder is new in every run, finds it.
TEST_P(DocumentationBook, ABookmarkAtAnAnchorReopensThere) {
  {
    auto window = Open(Book());
    ASSERT_TRUE(WaitForPage(*window));
    ASSERT_TRUE(Follow(*window, "term", "glossary"));
    QSignalSpy closed(window.get(), &TBB1::Closed);
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
  }
  const QString stored = ReadUserString(BookmarkKey(), "bookmark").value_or(QString());
  // The extracted folder holds the record's name.
  EXPECT_EQ(stored, extraction() ? "http://ebook/REFERENCE/GLOSSARY.HTML#term-x"
                                 : "http://ebook/reference/glossary.html#term-x");
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(PageMark(*window), "glossary");
  EXPECT_EQ(Anchor(*window), "#term-x");
  EXPECT_TRUE(Scrolled(*window));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, DocumentationBook, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

}  // namespace
}  // namespace ebook
