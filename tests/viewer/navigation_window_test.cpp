// Back, Next, Home, Reload and Stop in the three modes, the steps through the table of contents,
// the automatic advance on its real timer, and the focus after each document.
#include <QApplication>
#include <QElapsedTimer>

#include "controls/toc_stream.h"
#include "window_fixture.h"

namespace ebook {
namespace {

using TocLines = std::vector<std::pair<std::string, std::string>>;

const TocLines kThreeNodes = {{"One", "1.htm"}, {"Two", "2.htm"}, {"Three", "3.htm"}};

class Navigation : public WindowTest {
 protected:
  // `more` are lines after [PFiles] UseTOC=1.
  static TestBook Book(const std::string& data, const TocLines& toc,
                       const std::vector<std::string>& more = {}, const char* home = "1.htm") {
    TestBook book = PagesBook();
    book.Add("4.HTM", "<html><body><p id=\"t\">page four</p></body></html>");
    if (!toc.empty()) book.Toc(toc);
    std::vector<std::string> lines = {"[cSettings]", "DATA=" + data, std::string("home=") + home,
                                      "[PFiles]", "UseTOC=1"};
    lines.insert(lines.end(), more.begin(), more.end());
    book.Settings(lines);
    return book;
  }

  std::unique_ptr<TBB1> OpenCounting(const TestBook& book) {
    auto window = Open(book);
    loads_ = 0;
    QObject::connect(window.get(), &TBB1::DocumentCompleted, [this] { ++loads_; });
    return window;
  }

  static std::string Selected(TBB1& window) {
    const QList<QTreeWidgetItem*> selected = window.TOCtree->selectedItems();
    return selected.isEmpty() ? "-" : selected.front()->text(0).toStdString();
  }

  // Until the page shows `mark` and nothing loads, and a while longer, so that a change that
  // should not come has the time to come.
  static void Settle(TBB1& window, const QString& mark) {
    WaitUntil([&] { return !window.webbrowser1->Busy() && PageMark(window) == mark; }, 8000);
    Pump(400);
    WaitUntil([&] { return !window.webbrowser1->Busy(); }, 8000);
  }

  int loads_ = 0;
};

// A connection that ends before the window it listens to.
struct Connection {
  Connection(QMetaObject::Connection connection) : connection(connection) {}
  ~Connection() { QObject::disconnect(connection); }
  QMetaObject::Connection connection;
};

enum class Act { kBack, kNext, kHome, kLink, kStop, kPickTwo };

struct Step {
  Act act;
  const char* page;      // the mark of the page on screen afterwards
  const char* selected;  // caption of the selected node, "-" for none
  bool timer;            // Timer1 enabled afterwards
  int loads;             // documents completed by the step; -1: not counted
};

struct Case {
  const char* name;
  std::string data;
  const char* interval;
  TocLines toc;
  std::vector<Step> steps;
};

TEST_F(Navigation, BackNextAndHomeInEveryMode) {
  const Case cases[] = {
      {"history",
       Data({}),
       "0",
       kThreeNodes,
       {{Act::kBack, "page one", "One", false, 0},  // nothing to go back to yet
        {Act::kNext, "page one", "One", false, 0},
        {Act::kLink, "page four", "-", false, 1},
        {Act::kBack, "page one", "One", false, 1},
        {Act::kNext, "page four", "-", false, 1},
        {Act::kNext, "page four", "-", false, 0},
        {Act::kHome, "page one", "One", false, 1}}},
      {"position 20 neither 0 nor 1: no history recorded",
       Data({{20, '2'}}),
       "0",
       kThreeNodes,
       {{Act::kLink, "page four", "-", false, 1},
        {Act::kBack, "page four", "-", false, 0},
        {Act::kNext, "page four", "-", false, 0},
        {Act::kHome, "page one", "One", false, 1}}},
      {"position 20 past the end of DATA",
       "1111111111",
       "0",
       kThreeNodes,
       {{Act::kLink, "page four", "-", false, 1},
        {Act::kBack, "page four", "-", false, 0},
        {Act::kHome, "page one", "One", false, 1}}},
      {"table of contents",
       Data({{20, '1'}}),
       "0",
       kThreeNodes,
       {{Act::kNext, "page two", "Two", false, 1},
        {Act::kNext, "page three", "Three", false, 1},
        {Act::kNext, "page one", "One", false, 1},  // wraps to the first node
        {Act::kBack, "page one", "-", false, 0},    // clears the selection, the page stays
        {Act::kBack, "page one", "One", false, 1},  // reopens the first node's page
        {Act::kLink, "page four", "-", false, 1},  // a page without a node: none marked
        {Act::kNext, "page two", "Two", false, 1},  // none marked: lands on the second
        {Act::kHome, "page one", "One", false, 1},
        {Act::kHome, "page one", "One", false, 0},  // already selected: nothing opens
        {Act::kBack, "page one", "-", false, 0},
        {Act::kNext, "page two", "Two", false, -1},  // nothing selected: lands on the second
        {Act::kBack, "page one", "One", false, 1}}},
      {"table of contents of one node",
       Data({{20, '1'}}),
       "0",
       {{"Only", "1.htm"}},
       {{Act::kNext, "page one", "Only", false, 1},  // reopens the only page
        {Act::kBack, "page one", "-", false, 0},
        {Act::kNext, "page one", "Only", false, 1},
        {Act::kHome, "page one", "Only", false, 0}}},
      {"table of contents without nodes",
       Data({{20, '1'}}),
       "0",
       {},
       {{Act::kLink, "page four", "-", false, 1},
        {Act::kNext, "page four", "-", false, 0},
        {Act::kBack, "page four", "-", false, 0},
        {Act::kHome, "page four", "-", false, 0}}},
      {"automatic advance with interval 0",
       Data({{27, '1'}}),
       "0",
       kThreeNodes,
       {{Act::kStop, "page one", "One", false, 0},
        {Act::kNext, "page one", "One", true, 0},  // only resumes the timer, which never fires
        {Act::kStop, "page one", "One", false, 0},
        {Act::kBack, "page one", "One", true, 0},
        {Act::kLink, "page four", "-", true, 1},
        {Act::kBack, "page four", "-", true, 0},  // no history either
        {Act::kHome, "page one", "One", true, 1}}},
      {"automatic advance and table of contents",
       Data({{20, '1'}, {27, '1'}}),
       "0",
       kThreeNodes,
       {{Act::kNext, "page one", "One", true, 0},
        {Act::kBack, "page one", "One", true, 0},
        {Act::kPickTwo, "page two", "Two", true, 1},
        {Act::kNext, "page two", "Two", true, 0},
        {Act::kHome, "page one", "One", true, 1},  // Home still selects the first node
        {Act::kStop, "page one", "One", false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window =
        OpenCounting(Book(c.data, c.toc, {"[cNav]", std::string("interval=") + c.interval}));
    ASSERT_TRUE(window->CreationCompleted());
    const bool toc_mode = c.data.size() >= 20 && c.data[19] == '1';
    // Table-of-contents books open their first node, the others their home page.
    if (!toc_mode || !c.toc.empty()) {
      Settle(*window, "page one");
      ASSERT_EQ(PageMark(*window), "page one");
    }
    // The tree marks the node of the page on screen, however it was opened.
    EXPECT_EQ(Selected(*window), c.toc.empty() ? "-" : c.toc.front().first);
    int step_number = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(++step_number));
      const int loads_before = loads_;
      switch (step.act) {
        case Act::kBack:
          window->SpeedButton[1]->click();
          break;
        case Act::kNext:
          window->SpeedButton[2]->click();
          break;
        case Act::kHome:
          window->SpeedButton[4]->click();
          break;
        case Act::kStop:
          window->SpeedButton[5]->click();
          break;
        case Act::kLink:
          window->OpenPageURL("http://ebook/4.htm");
          break;
        case Act::kPickTwo:
          window->TOCtree->setCurrentItem(window->TOCtree->topLevelItem(1));
          break;
      }
      Settle(*window, step.page);
      EXPECT_EQ(PageMark(*window), step.page);
      EXPECT_EQ(Selected(*window), step.selected);
      EXPECT_EQ(window->Timer1->enabled(), step.timer);
      EXPECT_FALSE(window->Timer1->armed());  // no interval in these books
      if (step.loads >= 0) {
        EXPECT_EQ(loads_ - loads_before, step.loads);
      }
    }
  }
}

TEST_F(Navigation, CommandStatesAreRecordedOnlyWhenPositionTwentyIsZero) {
  for (char position20 : {'0', '2'}) {
    SCOPED_TRACE(position20);
    auto window = Open(Book(Data({{20, position20}}), {}));
    Settle(*window, "page one");
    EXPECT_FALSE(window->CanGoBack);
    window->OpenPageURL("http://ebook/2.htm");
    Settle(*window, "page two");
    EXPECT_EQ(window->CanGoBack, position20 == '0');
    EXPECT_FALSE(window->CanGoForward);
    window->webbrowser1->GoBack();
    Settle(*window, "page one");
    EXPECT_FALSE(window->CanGoBack);
    EXPECT_EQ(window->CanGoForward, position20 == '0');
  }
}

// A         1.htm
//   A1      2.htm
//     A1a   3.htm
//   A2      (a heading)
// B         4.htm
TEST_F(Navigation, SteppingFollowsThePreOrderOfAllNodesExpandedOrNot) {
  TocTree tree;
  const auto add = [](std::vector<std::unique_ptr<TocNode>>& list, TocNode* parent,
                      const char* caption, const char* page) -> TocNode& {
    list.push_back(std::make_unique<TocNode>());
    TocNode& node = *list.back();
    node.caption = caption;
    node.level = parent ? parent->level + 1 : 0;
    node.parent = parent;
    node.data = MakeTocNodeData(caption, page);
    return node;
  };
  TocNode& a = add(tree.top_level, nullptr, "A", "1.htm");
  TocNode& a1 = add(a.children, &a, "A1", "2.htm");
  add(a1.children, &a1, "A1a", "3.htm");
  add(a.children, &a, "A2", "");
  add(tree.top_level, nullptr, "B", "4.htm");
  TestBook book = Book(Data({{20, '1'}}), {});
  book.Add("XTOC.KUVE", WriteTocStream(tree));
  auto window = Open(book);
  Settle(*window, "page one");
  window->TOCtree->collapseAll();

  const std::pair<const char*, const char*> forward[] = {{"A1", "page two"},
                                                         {"A1a", "page three"},
                                                         {"A2", "page three"},
                                                         {"B", "page four"},
                                                         {"A", "page one"}};
  for (const auto& [caption, page] : forward) {
    window->SpeedButton[2]->click();
    Settle(*window, page);
    EXPECT_EQ(Selected(*window), caption);
    EXPECT_EQ(PageMark(*window), page) << caption;
  }
  window->SpeedButton[1]->click();  // from the first node: cleared
  Settle(*window, "page one");
  EXPECT_EQ(Selected(*window), "-");
  window->TOCtree->setCurrentItem(window->TOCtree->topLevelItem(1));
  Settle(*window, "page four");
  const std::pair<const char*, const char*> backward[] = {
      {"A2", "page four"}, {"A1a", "page three"}, {"A1", "page two"}, {"A", "page one"}};
  for (const auto& [caption, page] : backward) {
    window->SpeedButton[1]->click();
    Settle(*window, page);
    EXPECT_EQ(Selected(*window), caption);
    EXPECT_EQ(PageMark(*window), page) << caption;
  }
}

TEST_F(Navigation, AutomaticAdvanceTurnsThePagesOnItsTimer) {
  // Declared before the window, which may still raise its events while it goes.
  QElapsedTimer clock;
  struct Change {
    std::string selected;
    qint64 at;
  };
  std::vector<Change> changes;
  std::vector<QString> pages;
  auto window = Open(Book(Data({{27, '1'}}), kThreeNodes, {"[cNav]", "interval=1"}, "4.htm"));
  clock.start();
  ASSERT_EQ(window->Timer1->interval(), 1000u);
  ASSERT_TRUE(window->Timer1->armed());
  const Connection selection =
      QObject::connect(window->TOCtree, &QTreeWidget::itemSelectionChanged, [&] {
        changes.push_back({Selected(*window), clock.elapsed()});
      });
  const Connection completed = QObject::connect(window.get(), &TBB1::DocumentCompleted, [&] {
    pages.push_back(window->webbrowser1->LocationURL());
  });

  // Three turns: the first selects the first node and at once the second; the third wraps.
  ASSERT_TRUE(WaitUntil([&] { return changes.size() >= 5; }, 10000));
  std::string order;
  for (size_t i = 0; i < 5; ++i) order += changes[i].selected + " ";
  EXPECT_EQ(order, "One Two Three - One ");
  EXPECT_LT(changes[1].at - changes[0].at, 200);
  EXPECT_GE(changes[2].at - changes[1].at, 900);  // a turn every interval, not sooner
  EXPECT_GE(changes[3].at - changes[2].at, 900);
  Settle(*window, "page one");
  std::vector<QString> turned;
  for (const QString& page : pages) {
    if (turned.empty() || turned.back() != page) turned.push_back(page);
  }
  ASSERT_GE(turned.size(), 3u);
  EXPECT_EQ(
      std::vector<QString>(turned.end() - 3, turned.end()),
      (std::vector<QString>{"http://ebook/2.htm", "http://ebook/3.htm", "http://ebook/1.htm"}));

  // Next while it runs keeps the countdown; Back goes to no earlier page.
  Pump(100);
  const int remaining = window->Timer1->remaining();
  window->SpeedButton[2]->click();
  window->SpeedButton[1]->click();
  EXPECT_LE(window->Timer1->remaining(), remaining);
  EXPECT_EQ(Selected(*window), "One");

  // Stop pauses it: no page turns, however long it takes.
  window->SpeedButton[5]->click();
  EXPECT_FALSE(window->Timer1->enabled());
  const size_t paused_at = changes.size();
  Pump(1500);
  EXPECT_EQ(changes.size(), paused_at);

  // Back resumes it with a full interval.
  window->SpeedButton[1]->click();
  EXPECT_TRUE(window->Timer1->armed());
  EXPECT_GT(window->Timer1->remaining(), 800);
  ASSERT_TRUE(WaitUntil([&] { return changes.size() > paused_at; }, 5000));
  EXPECT_EQ(Selected(*window), "Two");

  window->close();
  EXPECT_FALSE(window->Timer1->enabled());
}

TEST_F(Navigation, ReloadLoadsThePageAgain) {
  for (const std::string& data : {Data({}), Data({{20, '1'}}), Data({{27, '1'}})}) {
    SCOPED_TRACE(data);
    auto window = OpenCounting(Book(data, kThreeNodes));
    Settle(*window, "page one");
    Script(*window, "window.before = 'reload'; 1");
    ASSERT_EQ(Script(*window, "String(window.before)"), "reload");
    const int loads = loads_;
    window->SpeedButton[3]->click();
    ASSERT_TRUE(WaitUntil([&] { return loads_ > loads && !window->webbrowser1->Busy(); }));
    EXPECT_EQ(Script(*window, "String(window.before)"), "undefined");
    EXPECT_EQ(PageMark(*window), "page one");
  }
}

TEST_F(Navigation, DocumentsGiveTheFocusToTheShownPanelsTree) {
  auto window = Open(Book(Data({{20, '1'}}), kThreeNodes, {"UseTOCauto=1"}));
  window->activateWindow();
  ASSERT_TRUE(WaitForPage(*window));
  Settle(*window, "page one");
  // The first document of the run leaves the focus with the page.
  EXPECT_NE(QApplication::focusWidget(), window->TOCtree);

  window->TOCtree->setCurrentItem(window->TOCtree->topLevelItem(2));
  Settle(*window, "page three");
  EXPECT_EQ(QApplication::focusWidget(), window->TOCtree);

  // With the search panel in its place, its tree gets the focus.
  window->TocPanel->hide();
  window->SearchPanel->show();
  window->OpenPageURL("http://ebook/2.htm");
  Settle(*window, "page two");
  EXPECT_EQ(QApplication::focusWidget(), window->SearchTree);
}

}  // namespace
}  // namespace ebook
