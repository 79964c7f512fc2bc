// The first page by each rule, in both page deliveries, with its style sheet and picture.
#include <filesystem>
#include <fstream>

#include "platform/user_store.h"
#include "viewer/bookmark_key.h"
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

TEST_P(FirstPage, TableOfContentsOrderWithoutATableOpensNothing) {
  auto window = Open(Book('1', "No toc book"));
  Pump(300);
  EXPECT_TRUE(window->CreationCompleted());
  EXPECT_FALSE(window->webbrowser1->HasDocument());
  EXPECT_TRUE(window->webbrowser1->LocationURL().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Deliveries, FirstPage, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

class ProtocolPages : public WindowTest {};

TEST_F(ProtocolPages, AbsentPageIsEmpty) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=missing.htm"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/missing.htm");
  EXPECT_EQ(Script(*window, "document.body.innerHTML"), "");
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
