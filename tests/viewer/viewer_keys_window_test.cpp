// The viewer's own keys, sent as a reader's keys arrive (to the page's focus proxy, or to the
// window's other controls), in the real window with the real engine: each acts as its button or
// command does and none reaches the page.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWebEngineView>

#include "engine/find_bar.h"
#include "modal_closer.h"
#include "page_input.h"

namespace ebook {
namespace {

// Pages that note every key that reaches them.
constexpr char kNotingKeys[] =
    "<script>var keys = []; addEventListener('keydown', function (e) { keys.push(e.key); });"
    "</script>";

class ViewerKeys : public WindowTest {
 protected:
  static TestBook Book(const std::string& data) {
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + data, "home=1.HTM", "[cInfo]", "title=Key book"})
        .Add("1.HTM", std::string("<html><body><p id=\"t\">page one of the key book</p>") +
                          kNotingKeys + "</body></html>")
        .Add("2.HTM", std::string("<html><body><p id=\"t\">page two</p>") + kNotingKeys +
                          "</body></html>");
    return book;
  }
  // The keys that reached the page, but for modifier keys alone.
  static QString PageKeys(TBB1& window) {
    return Script(window,
                  "keys.filter(function (k) { return ['Control','Alt','Shift'].indexOf(k) < 0; })"
                  ".join(',')");
  }
  static void Press(TBB1& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(PageInput(window), key, modifiers);
  }
  std::unique_ptr<TBB1> OpenFocused(const std::string& data) {
    auto window = Open(Book(data));
    EXPECT_TRUE(WaitForPage(*window));
    window->activateWindow();
    window->UIActivateDocument();
    return window;
  }
};

TEST_F(ViewerKeys, ZoomStepsAndBackToThePagesOwnSize) {
  auto window = OpenFocused(Data({}));
  QWebEngineView* view = window->webbrowser1->view();
  const struct {
    Qt::Key key;
    double zoom;
  } steps[] = {{Qt::Key_Plus, 1.1}, {Qt::Key_Equal, 1.25}, {Qt::Key_Minus, 1.1},
               {Qt::Key_0, 1.0},    {Qt::Key_Minus, 0.9}, {Qt::Key_0, 1.0}};
  for (const auto& step : steps) {
    Press(*window, step.key, Qt::ControlModifier);
    EXPECT_NEAR(view->zoomFactor(), step.zoom, 0.001) << QKeySequence(step.key).toString().toStdString();
  }
  Pump(200);
  EXPECT_EQ(PageKeys(*window), "");
}

TEST_F(ViewerKeys, BackNextAndReloadAsTheirButtons) {
  auto window = OpenFocused(Data({}));
  window->OpenPageURL("http://ebook/2.HTM");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.HTM"));
  window->UIActivateDocument();
  Press(*window, Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/1.HTM"));
  window->UIActivateDocument();
  Press(*window, Qt::Key_Right, Qt::AltModifier);
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.HTM"));
  // Reload: the page starts anew, without what a script left in it.
  RunScript(window->webbrowser1->page(), "window.left = 'here'");
  window->UIActivateDocument();
  Press(*window, Qt::Key_F5);
  ASSERT_TRUE(WaitUntil([&] { return Script(*window, "String(window.left)") == "undefined"; }));
  EXPECT_EQ(PageKeys(*window), "");
}

TEST_F(ViewerKeys, FindOpensTheBarAndF3FindsAgain) {
  auto window = OpenFocused(Data({}));
  Press(*window, Qt::Key_F, Qt::ControlModifier);
  FindBar* bar = window->webbrowser1->find_bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->text_field()->hasFocus());
  bar->text_field()->setText("book");
  int answers = 0;
  QObject::connect(bar, &FindBar::Found, [&](int, int) { ++answers; });
  window->activateWindow();
  window->UIActivateDocument();
  Press(*window, Qt::Key_F3);
  EXPECT_TRUE(WaitUntil([&] { return answers == 1; }));
  Press(*window, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_TRUE(WaitUntil([&] { return answers == 2; }));
  Pump(200);
  EXPECT_EQ(PageKeys(*window), "");
}

// Ctrl+P prints only in a book that shows the Print button; Ctrl+A and Ctrl+C only where the book
// allows the context menu.
TEST_F(ViewerKeys, PrintCopyAndSelectAllFollowTheBook) {
  struct Case {
    const char* what;
    std::string data;
    bool prints;
    bool copies;
  } cases[] = {
      {"print button shown, menu allowed", Data({{7, '1'}}), true, true},
      {"no print button, menu hidden", Data({{11, '1'}}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = OpenFocused(c.data);
    QGuiApplication::clipboard()->setText("before");
    window->activateWindow();
    window->UIActivateDocument();
    Press(*window, Qt::Key_A, Qt::ControlModifier);
    Press(*window, Qt::Key_C, Qt::ControlModifier);
    if (c.copies) {
      EXPECT_TRUE(WaitUntil(
          [] { return QGuiApplication::clipboard()->text().contains("page one of the key book"); }));
    } else {
      Pump(500);
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    }
    bool previewed = false;
    {
      ModalCloser closer([&](QWidget& modal) {
        previewed = previewed || modal.objectName() == "PrintPreview";
        return modal.objectName() == "PrintPreview";
      });
      Press(*window, Qt::Key_P, Qt::ControlModifier);
      if (c.prints) {
        EXPECT_TRUE(WaitUntil([&] { return previewed; }));
      }
      Pump(300);
    }
    EXPECT_EQ(previewed, c.prints);
    EXPECT_EQ(PageKeys(*window), "");
  }
}

// With the focus outside the page (the table of contents), the keys act all the same.
TEST_F(ViewerKeys, ActFromTheWindowsOtherControls) {
  TestBook book = Book(Data({}));
  book.Toc({{"One", "1.htm"}, {"Two", "2.htm"}})
      .Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[PFiles]", "UseTOC=1",
                 "UseTOCauto=1"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->activateWindow();
  window->TOCtree->setFocus();
  QTest::keyClick(window->TOCtree, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_NEAR(window->webbrowser1->view()->zoomFactor(), 1.1, 0.001);
}

}  // namespace
}  // namespace ebook
