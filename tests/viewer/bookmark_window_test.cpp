// The bookmark written at closing is opened at the next start; a store that fails changes nothing
// else.
#include <filesystem>
#include <fstream>

#include "platform/user_store.h"
#include "viewer/bookmark_key.h"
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

// The earlier run removed its page folder, so its bookmark names a page that is gone.
TEST_F(Bookmark, ExtractedPageOfAnEarlierRunIsNotFound) {
  const TestBook book = Book("Extracted kept book", '1');
  QString stored;
  {
    auto window = Open(book);
    ASSERT_TRUE(window->FirstDocumentComplete);
    window->OpenPageURL(window->BaseURL + "2.htm");
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
    stored = window->webbrowser1->LocationURL();
    window->close();
  }
  EXPECT_TRUE(stored.startsWith("file://")) << stored.toStdString();
  auto window = Open(book);
  EXPECT_EQ(window->BookmarkURL, stored.toStdString());
  EXPECT_EQ(window->webbrowser1->LocationURL(), stored);
  EXPECT_NE(PageMark(*window), "page two");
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

}  // namespace
}  // namespace ebook
