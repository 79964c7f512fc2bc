// The bookmark written at closing is opened at the next start; a store that fails changes nothing
// else. Beside it the reading state: window, side pane, zoom and scroll position.
#include <filesystem>
#include <fstream>

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>

#include "platform/user_store.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/reading_state.h"
#include "window_fixture.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

class Bookmark : public WindowTest {
 protected:
  static TestBook Book(const std::string& title, char delivery = '0') {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{18, delivery}}), "home=1.htm", "[cEve]",
                   "bookmark=1", "[cInfo]", "title=" + title, "enumber={B7}"});
    return book;
  }
};

TEST_F(Bookmark, PageOnScreenAtCloseIsOpenedAtTheNextStart) {
  const TestBook book = Book("Kept book");
  {
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    window->OpenPageURL(window->BaseURL + "2.htm");
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.htm"));
    window->close();
  }
  EXPECT_EQ(ReadUserString(BookmarkKeyPath("Kept book", "{B7}"), "bookmark"),
            QString("http://ebook/2.htm"));
  EXPECT_TRUE(
      fs::is_regular_file(fs::path(TestConfigFolder()) / "VORPEX eDevo" / "Kept book{B7}.conf"));

  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(window->BookmarkURL, "http://ebook/2.htm");
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/2.htm");
  EXPECT_EQ(PageMark(*window), "page two");
}

// The page is stored as the book names it: an extracted page's folder is gone at the next start,
// which opens the page from a folder of its own.
TEST_F(Bookmark, ExtractedPageIsStoredByItsNameAndOpensFromTheNextRunsFolder) {
  const TestBook book = Book("Extracted kept book", '1');
  std::string first_folder;
  {
    auto window = Open(book);
    ASSERT_TRUE(window->FirstDocumentComplete);
    first_folder = window->BaseURL;
    window->OpenPageURL(window->BaseURL + "2.htm#end");
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
    window->close();
  }
  EXPECT_EQ(ReadUserString(BookmarkKeyPath("Extracted kept book", "{B7}"), "bookmark"),
            QString("http://ebook/2.HTM#end"));
  auto window = Open(book);
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }))
      << window->webbrowser1->LocationURL().toStdString();
  EXPECT_NE(window->BaseURL, first_folder);
  EXPECT_TRUE(window->webbrowser1->LocationURL().startsWith(
      QUrl::fromLocalFile(QString::fromStdString(window->BaseURL)).toString()))
      << window->webbrowser1->LocationURL().toStdString();
  EXPECT_FALSE(window->webbrowser1->ShowsErrorPage());
}

// Viewers before stored the file address of an extracted page; its page opens in either delivery.
TEST_F(Bookmark, OldFileAddressOpensItsPageInEitherDelivery) {
  for (const char delivery : {'1', '0'}) {
    SCOPED_TRACE(delivery);
    ASSERT_TRUE(WriteUserString(BookmarkKeyPath("Old bookmark", "{B7}"), "bookmark",
                                "file:///tmp/TMP4242-17/3.HTM"));
    auto window = Open(Book("Old bookmark", delivery));
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page three"; }))
        << window->webbrowser1->LocationURL().toStdString();
    window->close();
    EXPECT_EQ(ReadUserString(BookmarkKeyPath("Old bookmark", "{B7}"), "bookmark"),
              QString("http://ebook/3.HTM"));
  }
}

TEST_F(Bookmark, UnreadableStoreLeavesTheBookmarkEmpty) {
  fs::create_directories(fs::path(TestConfigFolder()) / "VORPEX eDevo" / "Unreadable{B7}.conf");
  auto window = Open(Book("Unreadable"));
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_TRUE(window->BookmarkURL.empty());
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/1.htm");
  fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo" / "Unreadable{B7}.conf");
}

TEST_F(Bookmark, UnwritableStoreStillLetsTheWindowClose) {
  const fs::path top = fs::path(TestConfigFolder()) / "VORPEX eDevo";
  const fs::path moved = fs::path(TestConfigFolder()) / "moved";
  if (fs::exists(top)) fs::rename(top, moved);
  std::ofstream(top) << "a file where the store's folder belongs";

  auto window = Open(Book("Unwritable"));
  ASSERT_TRUE(WaitForPage(*window));
  bool closed = false;
  QObject::connect(window.get(), &TBB1::Closed, [&] { closed = true; });
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(window->isVisible());
  window.reset();

  fs::remove(top);
  if (fs::exists(moved)) fs::rename(moved, top);
}

// A book that keeps its bookmark, with a contents tree and a page far longer than the window
// whose anchor "far" lies 3000 pixels down.
class ReadingState : public WindowTest {
 protected:
  static constexpr char kTitle[] = "Reading state";

  static TestBook Book(const std::vector<std::string>& eve = {"bookmark=1"},
                       std::vector<std::pair<int, char>> flags = {{10, '1'}},
                       bool contents_at_start = false, char delivery = '0') {
    TestBook book = PagesBook();
    book.Add("LONG.HTM",
             "<html><body style=\"margin:0\"><p id=\"t\">long page</p>"
             "<div style=\"height:3000px\"></div><p id=\"far\">far</p>"
             "<div style=\"height:6000px\"></div></body></html>")
        .Toc({{"One", "1.htm"}, {"Long", "long.htm"}});
    flags.push_back({18, delivery});
    std::vector<std::string> lines{
        "[cSettings]", "DATA=" + Data(flags),
        "home=1.htm",  "[PFiles]",
        "UseTOC=1",    contents_at_start ? "UseTOCauto=1" : "UseTOCauto=0",
        "[cEve]"};
    lines.insert(lines.end(), eve.begin(), eve.end());
    lines.insert(lines.end(), {"[cInfo]", std::string("title=") + kTitle});
    book.Settings(lines);
    return book;
  }
  static std::string Key() { return BookmarkKeyPath(kTitle, ""); }
  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  static int ScrollY(TBB1& window) { return Script(window, "String(window.scrollY)").toInt(); }
  static bool ScrolledTo(TBB1& window, int y) {
    return WaitUntil([&] { return ScrollY(window) == y; }, 5000);
  }
  // The reader puts the window at `outer`. A window that the platform gives no frame keeps the
  // book's size for its first seconds (window_outer_size.h), so that time is let pass first.
  static bool PlaceWindow(TBB1& window, const QRect& outer) {
    Pump(3200);
    window.setGeometry(outer);
    return WaitUntil([&] { return window.frameGeometry() == outer; });
  }
  static void Store(const std::vector<std::pair<std::string_view, QString>>& values) {
    ASSERT_TRUE(WriteUserStrings(Key(), values));
  }
};

// In both deliveries: an extracted book opens its pages from a new folder at every start.
TEST_F(ReadingState, WindowPaneZoomAndScrollComeBackAtTheNextStart) {
  for (const char delivery : {'0', '1'}) {
    SCOPED_TRACE(delivery);
    const TestBook book = Book({"bookmark=1"}, {{10, '1'}}, false, delivery);
    const QRect placed(Area().topLeft() + QPoint(40, 30), QSize(700, 500));
    {
      auto window = Open(book);
      ASSERT_TRUE(WaitForPage(*window));
      ASSERT_TRUE(PlaceWindow(*window, placed));
      window->SpeedButton[12]->click();
      window->Splitter1->setSizes({300, 400});
      ASSERT_TRUE(WaitUntil([&] { return window->Panel2->width() == 300; }));
      window->webbrowser1->view()->setZoomFactor(1.25);
      window->OpenPageURL(window->BaseURL + "long.htm");
      ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "long page"; }));
      Script(*window, "window.scrollTo(0, 1500)");
      ASSERT_TRUE(ScrolledTo(*window, 1500));
      window->close();
    }
    // The record's name as the folder holds it, or the page's name as the link wrote it.
    EXPECT_EQ(ReadUserString(Key(), "bookmark"),
              QString(delivery == '1' ? "http://ebook/LONG.HTM" : "http://ebook/long.htm"));
    EXPECT_EQ(ReadUserString(Key(), "pane"), QString("contents 300"));
    EXPECT_EQ(ReadUserString(Key(), "zoom"), QString("1.25"));
    EXPECT_EQ(ReadUserString(Key(), "scroll"), QString("0 1500"));

    auto window = Open(book);
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "long page"; }));
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == placed; }))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_FALSE(window->Panel2->isHidden());
    EXPECT_FALSE(window->TocPanel->isHidden());
    EXPECT_TRUE(window->SplitterShown());
    EXPECT_TRUE(WaitUntil([&] { return window->Panel2->width() == 300; }))
        << window->Panel2->width();
    EXPECT_DOUBLE_EQ(window->webbrowser1->view()->zoomFactor(), 1.25);
    // The page is drawn at that zoom: 700 - 300 pixels hold fewer CSS pixels.
    EXPECT_TRUE(WaitUntil([&] {
      return Script(*window, "String(window.innerWidth)").toInt() < 380;
    })) << Script(*window, "String(window.innerWidth)").toStdString();
    EXPECT_TRUE(ScrolledTo(*window, 1500)) << ScrollY(*window);
    window->close();
    window.reset();
    fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo");
  }
}

// Maximised comes back maximised over the normal rectangle it had; minimised comes back normal;
// the search pane comes back, and a pane closed at the end stays closed though the book opens
// its contents at the start.
TEST_F(ReadingState, WindowStatesAndPanes) {
  const QRect normal(Area().topLeft() + QPoint(20, 10), QSize(600, 450));
  struct Case {
    const char* what;
    Qt::WindowState state;
    int pane;  // the toolbar button that opens it, or 10 for none
    bool maximised;
  } cases[] = {
      {"maximised, search", Qt::WindowMaximized, 6, true},
      {"minimised, no pane", Qt::WindowMinimized, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestBook book = Book({"bookmark=1"}, {{6, '1'}, {10, '1'}}, true);
    int pane_width = 0;
    {
      auto window = Open(book);
      ASSERT_TRUE(WaitForPage(*window));
      ASSERT_TRUE(PlaceWindow(*window, normal));
      window->SpeedButton[c.pane]->click();
      window->Splitter1->setSizes({250, 350});
      window->setWindowState(c.state);
      ASSERT_TRUE(WaitUntil([&] { return window->windowState() == c.state; }));
      pane_width = window->Panel2->width();
      window->close();
    }
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_TRUE(WaitUntil([&] { return window->isMaximized() == c.maximised; }));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->SearchPanel->isHidden(), c.pane != 6);
    EXPECT_EQ(window->Panel2->isHidden(), c.pane == 10);
    if (c.maximised) {
      EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == Area(); }));
      EXPECT_TRUE(WaitUntil([&] { return window->Panel2->width() == pane_width; }))
          << window->Panel2->width() << " for " << pane_width;
      window->showNormal();
    }
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == normal; }))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    window->close();
    window.reset();
    fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo");
  }
}

// A store from a larger screen or another monitor layout comes back on this screen; a window of
// fixed size keeps the book's size at the stored place.
TEST_F(ReadingState, StoredStateIsBroughtOntoTheScreenAndTheFrame) {
  const QRect area = Area();
  struct Case {
    const char* what;
    std::vector<std::pair<int, char>> flags;
    QString window, pane;
    QRect outer;
    int pane_width;
  } cases[] = {
      {"larger than the screen",
       {{10, '1'}},
       "5000 4000 3000 2000 normal",
       "contents 99999",
       area,
       area.width() - 163},
      {"right of the screen",
       {{10, '1'}},
       QString("%1 %2 400 300 normal").arg(area.right() + 900).arg(area.top()),
       "contents 10",
       QRect(area.right() + 1 - 400, area.top(), 400, 300),
       163},
      {"single border",
       {{10, '1'}, {29, '1'}},
       "50 40 700 500 normal",
       "none 200",
       QRect(50, 40, 450, 350),
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store({{"window", c.window}, {"pane", c.pane}});
    auto window = Open(Book({"bookmark=1", "width=450", "height=350"}, c.flags));
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == c.outer; }, 5000))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    if (c.pane.startsWith("none")) {
      EXPECT_TRUE(window->Panel2->isHidden());
      window->SpeedButton[12]->click();
      Pump(50);
    }
    EXPECT_EQ(window->Panel2->width(), c.pane_width);
    EXPECT_TRUE(RecordedMessages().empty());
  }
}

// Values that do not read are ignored, each on its own, without a message: what they held comes
// up as the settings make it, the values that read are restored.
TEST_F(ReadingState, UnreadableValuesAreIgnoredEachOnItsOwn) {
  const QRect area = Area();
  const QRect centred(area.x() + (area.width() - 450) / 2, area.y() + (area.height() - 350) / 2,
                      450, 350);
  const QRect placed(area.x() + 10, area.y() + 20, 500, 400);
  struct Case {
    QString window, pane, zoom, scroll;
    QRect outer;
    bool pane_shown;
    double zoom_factor;
    int scroll_y;
  } cases[] = {
      {"10 10 wide high normal", "sideways 240", "huge", "0 700", centred, false, 1.0, 700},
      {QStringLiteral("%1 %2 500 400 normal").arg(placed.x()).arg(placed.y()), "contents 200",
       "1.5", "0 -1", placed, true, 1.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.toStdString());
    Store({{"bookmark", "http://ebook/long.htm"},
           {"window", c.window},
           {"pane", c.pane},
           {"zoom", c.zoom},
           {"scroll", c.scroll}});
    auto window = Open(Book({"bookmark=1", "width=450", "height=350"}));
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/long.htm"));
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == c.outer; }));
    EXPECT_EQ(window->Panel2->isHidden(), !c.pane_shown);
    EXPECT_DOUBLE_EQ(window->webbrowser1->view()->zoomFactor(), c.zoom_factor);
    if (c.scroll_y > 0) {
      EXPECT_TRUE(ScrolledTo(*window, c.scroll_y)) << ScrollY(*window);
    } else {
      Pump(200);
      EXPECT_EQ(ScrollY(*window), 0);
    }
    EXPECT_TRUE(RecordedMessages().empty());
  }
}

// The scroll position belongs to the bookmarked page: it wins over the anchor in its address, and
// a page named on the command line opens at its top.
TEST_F(ReadingState, ScrollPositionIsTheBookmarkedPagesOnly) {
  Store({{"bookmark", "http://ebook/long.htm#far"}, {"scroll", "0 700"}});
  {
    auto window = Open(Book());
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/long.htm#far"));
    EXPECT_TRUE(ScrolledTo(*window, 700)) << ScrollY(*window);
    // The viewer's page for a missing one on screen at closing: the bookmark stays the long
    // page, and no scroll position is kept for it.
    window->OpenPageURL("http://ebook/missing.htm");
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/missing.htm"));
    window->close();
  }
  EXPECT_EQ(ReadUserString(Key(), "scroll"), QString(""));
  Store({{"scroll", "0 700"}});
  auto window = Open(Book(), {"long.htm"});
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/long.htm"));
  Pump(300);
  EXPECT_EQ(ScrollY(*window), 0);
}

// The bookmark switch decides: without it nothing is written at closing, nor read at the start.
TEST_F(ReadingState, OnlyABookThatKeepsItsBookmarkKeepsItsState) {
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps);
    const TestBook book = Book({keeps ? "bookmark=1" : "bookmark=0"});
    {
      auto window = Open(book);
      ASSERT_TRUE(WaitForPage(*window));
      window->SpeedButton[12]->click();
      window->webbrowser1->view()->setZoomFactor(2.0);
      window->close();
    }
    EXPECT_EQ(ReadUserString(Key(), "zoom"), keeps ? std::optional(QString("2")) : std::nullopt);
    EXPECT_EQ(ReadUserString(Key(), "pane").has_value(), keeps);
    EXPECT_EQ(ReadUserString(Key(), "window").has_value(), keeps);

    Store({{"window", "5 5 300 200 normal"}, {"pane", "contents 300"}, {"zoom", "2"}});
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(window->Panel2->isHidden(), !keeps);
    EXPECT_DOUBLE_EQ(window->webbrowser1->view()->zoomFactor(), keeps ? 2.0 : 1.0);
    EXPECT_EQ(WaitUntil([&] { return window->frameGeometry() == QRect(5, 5, 300, 200); }, 1000),
              keeps);
    window.reset();
    fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo");
  }
}

}  // namespace
}  // namespace ebook
