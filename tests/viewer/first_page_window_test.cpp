// The first page by each rule, in both page deliveries, with its style sheet and picture.
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/user_store.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// The parameter is DATA position 18: '0' the page protocol, '1' extraction.
class FirstPage : public WindowTest, public testing::WithParamInterface<char> {
 protected:
  bool extraction() const { return GetParam() == '1'; }

  TestBook Book(char position20, const std::string& title, bool use_toc = false) {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{18, GetParam()}, {20, position20}}),
                   "home=1.htm", "[cEve]", "bookmark=1", "[cInfo]", "title=" + title,
                   "enumber={F1}", "[PFiles]", std::string("UseTOC=") + (use_toc ? "1" : "0")});
    return book;
  }

  // The address a page has once the browser shows it.
  QString Address(TBB1& window, const std::string& stored_name) const {
    if (!extraction()) return QString::fromStdString("http://ebook/" + stored_name);
    return QUrl::fromLocalFile(QString::fromStdString(window.BaseURL + stored_name)).toString();
  }

  // A page outside the book that a bookmark can name.
  static QString KeptPage() {
    const fs::path kept = fs::path(TestTempFolder()) / "kept" / "kept.htm";
    fs::create_directories(kept.parent_path());
    std::ofstream(kept) << "<html><body><p id=\"t\">kept page</p></body></html>";
    return QUrl::fromLocalFile(QString::fromStdString(kept.string())).toString();
  }

  QString StoredBookmark() const {
    return extraction() ? KeptPage() : QStringLiteral("http://ebook/2.htm");
  }
};

TEST_P(FirstPage, HomeOpensWithItsStyleSheetAndPicture) {
  auto window = Open(Book('0', "Home book"));
  ASSERT_TRUE(WaitForPage(*window));
  if (extraction()) {
    EXPECT_TRUE(window->BaseURL.starts_with(TestTempFolder() + "/TMP")) << window->BaseURL;
  } else {
    EXPECT_EQ(window->BaseURL, "http://ebook/");
  }
  EXPECT_EQ(window->webbrowser1->LocationURL(), Address(*window, extraction() ? "1.HTM" : "1.htm"));
  EXPECT_EQ(PageMark(*window), "page one");
  EXPECT_EQ(Script(*window, "String(document.getElementById('i').naturalWidth)"), "7");
  EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('t')).color"),
            "rgb(255, 0, 0)");
}

TEST_P(FirstPage, CommandLinePageWinsOverTheBookmark) {
  WriteUserString(BookmarkKeyPath("Argument book", "{F1}"), "bookmark", StoredBookmark());
  auto window = Open(Book('0', "Argument book"), {"3.htm"});
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(PageMark(*window), "page three");
  EXPECT_EQ(window->webbrowser1->LocationURL(), Address(*window, extraction() ? "3.HTM" : "3.htm"));
}

TEST_P(FirstPage, RestartMarkerIsNoPageName) {
  const QString bookmark = StoredBookmark();
  WriteUserString(BookmarkKeyPath("Restart book", "{F1}"), "bookmark", bookmark);
  auto window = Open(Book('0', "Restart book"), {"deltemp"});
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(window->BookmarkURL, bookmark.toStdString());
  EXPECT_EQ(window->webbrowser1->LocationURL(), bookmark);
  EXPECT_EQ(PageMark(*window), extraction() ? "kept page" : "page two");
}

TEST_P(FirstPage, TableOfContentsOrderOpensTheFirstNodeOnly) {
  TestBook book = Book('1', "Toc book", true);
  // The page name is trimmed, keeps its blank and its letter case.
  book.Toc({{"Action", " a Action.htm "}, {"Two", "2.htm"}});
  auto window = Open(book, {"3.htm"});
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_EQ(window->TOCtree->topLevelItemCount(), 2);
  EXPECT_EQ(window->TOCtree->currentItem(), window->TOCtree->topLevelItem(0));
  EXPECT_EQ(PageMark(*window), "action page");
  if (!extraction()) {
    EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/a%20Action.htm");
  }
}

// Contents that give no first page never leave the reader before an empty window: the page chosen
// without them opens, and when no home page is named, the first page the book holds.
TEST_P(FirstPage, TableOfContentsOrderWithoutAPageThereOpensTheChosenPage) {
  struct Case {
    const char* what;
    std::optional<Bytes> toc;  // the contents record, none for a book without one
    bool heading_first;
    const char* home;
    const char* mark;
  };
  // A stream of one top-level node.
  const Bytes kOneNode("\x01\x00\x00\x00", 4);
  const Case cases[] = {
      {"no contents", std::nullopt, false, "1.htm", "page one"},
      {"a caption length of -1", kOneNode + Bytes("\xFF\xFF\xFF\xFF", 4) + Bytes(600, 'x'),
       false, "2.htm", "page two"},
      {"a caption length of 2^31-1", kOneNode + Bytes("\xFF\xFF\xFF\x7F", 4) + Bytes(600, 'x'),
       false, "2.htm", "page two"},
      // Caption "A", four zero fields, a data block of 512 bytes of which 100 follow.
      {"node data cut short",
       kOneNode + Bytes("\x01\x00\x00\x00" "A", 5) + Bytes(16, '\0') + Bytes("\x00\x02\x00\x00", 4) +
           Bytes(100, 'd'),
       false, "2.htm", "page two"},
      {"a heading first", std::nullopt, true, "2.htm", "page two"},
      {"no home page named", std::nullopt, false, "", "page three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBook book;
    // The first page record is page three, so that the home page and it differ.
    book.Add("3.HTM", "<html><body><p id=\"t\">page three</p></body></html>")
        .Add("1.HTM", "<html><body><p id=\"t\">page one</p></body></html>")
        .Add("2.HTM", "<html><body><p id=\"t\">page two</p></body></html>")
        .Settings({"[cSettings]", "DATA=" + Data({{18, GetParam()}, {20, '1'}}),
                   std::string("home=") + c.home, "[PFiles]", "UseTOC=1"});
    if (c.toc) book.Add("XTOC.KUVE", *c.toc);
    if (c.heading_first) book.Toc({{"Part one", ""}, {"Two", "2.htm"}});
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(PageMark(*window), c.mark);
    if (c.heading_first) {
      // The tree marks the node of the page that opened.
      EXPECT_EQ(window->TOCtree->currentItem(), window->TOCtree->topLevelItem(1));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Deliveries, FirstPage, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

class ProtocolPages : public WindowTest {};

// A page the book does not hold says so; as the first page it has no link to itself.
TEST_F(ProtocolPages, AbsentPageSaysItIsNotInTheBook) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=missing.htm"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/missing.htm");
  EXPECT_EQ(Script(*window, "document.title"), "This page cannot be shown");
  EXPECT_TRUE(Script(*window, "document.body.textContent")
                  .contains("The page missing.htm cannot be shown: it is not in the book."));
  EXPECT_EQ(Script(*window, "String(document.links.length)"), "0");
}

// A page whose record cannot be read shows, in the book's window, which page and why, with a way
// to the first page; a picture that cannot be read leaves its page as it is.
TEST_F(ProtocolPages, AnUnreadablePageSaysWhichAndWhyAndLeadsBackIntoTheBook) {
  TestBook book = PagesBook();
  book.AddCorrupt("BROKEN.HTM")
      .AddCorrupt("PICS/BROKEN.PNG")
      .Add("4.HTM", "<html><body><p id=\"t\">page four</p><img id=\"i\" src=\"pics/broken.png\">"
                    "</body></html>")
      .Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));

  window->OpenPageURL("http://ebook/broken.htm");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/broken.htm"));
  EXPECT_EQ(Script(*window, "document.title"), "This page cannot be shown");
  EXPECT_EQ(Script(*window, "document.querySelector('code').textContent"), "broken.htm");
  EXPECT_TRUE(Script(*window, "document.body.textContent")
                  .contains("cannot be shown: its data cannot be inflated (data error)."));
  EXPECT_EQ(Script(*window, "document.querySelector('a').href"), "http://ebook/1.htm");

  window->OpenPageURL("http://ebook/4.htm");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/4.htm"));
  EXPECT_EQ(PageMark(*window), "page four");
  EXPECT_TRUE(WaitUntil([&] { return Script(*window, "document.getElementById('i').complete") == "true"; }));
  EXPECT_EQ(Script(*window, "String(document.getElementById('i').naturalWidth)"), "0");
}

TEST_F(ProtocolPages, NamesWithNonAsciiLettersAndAsciiEscapesReachTheirRecords) {
  TestBook book = PagesBook();
  book.Add(
          "\xC3\x9C"
          "BER.HTM",
          "<p id=\"t\">umlaut page</p>")
      .Add("A%5CB.HTM", "<p id=\"t\">escaped page</p>")
      .Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));

  window->OpenPageURL(
      "http://ebook/\xC3\x9C"
      "ber.htm");
  ASSERT_TRUE(WaitForAddress(*window, QString::fromUtf8("http://ebook/Über.htm")));
  EXPECT_EQ(PageMark(*window), "umlaut page");

  window->OpenPageURL("http://ebook/a%5Cb.htm");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/a%5Cb.htm"));
  EXPECT_EQ(PageMark(*window), "escaped page");
}

class ExtractedPages : public WindowTest {};

TEST_F(ExtractedPages, FolderIsGoneAfterTheWindow) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{18, '1'}}), "home=2.htm"});
  auto window = Open(book);
  ASSERT_TRUE(window->FirstDocumentComplete) << "extraction waits for the first page";
  const std::string folder = window->BaseURL;
  ASSERT_TRUE(folder.starts_with(TestTempFolder() + "/TMP")) << folder;
  ASSERT_TRUE(folder.ends_with("/"));
  EXPECT_TRUE(fs::is_regular_file(folder + "PICS/DOT.PNG"));
  EXPECT_EQ(PageMark(*window), "page two");
  window.reset();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(PageFoldersInTemp().empty());
}

}  // namespace
}  // namespace ebook
