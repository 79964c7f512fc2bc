// The search pane's two choices, order and what a page is matched in, in the real window with the
// real engine: switching them, the book's defaults and the reader's choice kept for the next start.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "platform/user_store.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/search_result_delegate.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class SearchChoice : public WindowTest {
 protected:
  // Pages that each choice tells apart, in this archive order.
  static TestBook ChoicesBook(const std::vector<std::string>& search_keys = {},
                              bool bookmark = false) {
    std::vector<std::string> settings = {"[cSettings]",   "DATA=" + Data({}),
                                         "home=HOME.HTM", "[cInfo]",
                                         "title=Choices", "enumber={C1}",
                                         "[cEve]",        bookmark ? "bookmark=1" : "bookmark=0",
                                         "[search]"};
    settings.insert(settings.end(), search_keys.begin(), search_keys.end());
    TestBook book;
    book.Settings(settings)
        .Add("HOME.HTM", "<title>Home</title><p id=\"t\">home</p>")
        .Add("ONCE.HTM",
             "<title>Once</title><p>one needle among many other words of a long "
             "page that goes on and on about hay and more hay</p>")
        .Add("MARKUP.HTM", "<title>Markup</title><p><img alt=\"needle\" src=\"x.png\">hay</p>")
        .Add("OFTEN.HTM", "<title>Often</title><p>needle, needle and a needle</p>")
        .Add("REFERENCE.HTM", "<title>Reference</title><p>n&#101;edle</p>")
        .Add("TITLED.HTM", "<title>The Needle</title><p>hay</p>");
    return book;
  }

  static bool SearchFor(TBB1& window, const QString& text) {
    window.Edit1->setText(text);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    return WaitUntil([&] { return !window.Searching(); });
  }

  // As a reader sets a choice: the box's item picked with the keys.
  static void Pick(QComboBox* box, const QString& item) {
    box->setFocus();
    const int wanted = box->findText(item);
    ASSERT_GE(wanted, 0) << item.toStdString();
    while (box->currentIndex() < wanted) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > wanted) QTest::keyClick(box, Qt::Key_Up);
  }

  static std::vector<std::string> Names(const TBB1& window) {
    return {window.SearchResultNames.begin(), window.SearchResultNames.end()};
  }
};

// Every change of a choice lists the results of the field's text again, with the new choice.
TEST_F(SearchChoice, SwitchingTheChoicesSearchesAgain) {
  auto window = Open(ChoicesBook());
  ASSERT_TRUE(WaitForPage(*window));
  window->SpeedButton6Click();
  EXPECT_EQ(window->SearchOrderBox->currentText(), "Book order");
  EXPECT_EQ(window->SearchMatchBox->currentText(), "Page source");

  // Nothing searched yet: a choice changes nothing else.
  Pick(window->SearchMatchBox, "Page text");
  EXPECT_FALSE(window->Searching());
  EXPECT_EQ(window->SearchTree->topLevelItemCount(), 0);
  Pick(window->SearchMatchBox, "Page source");

  ASSERT_TRUE(SearchFor(*window, "needle"));
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"ONCE.HTM", "MARKUP.HTM", "OFTEN.HTM", "TITLED.HTM"}));
  // The markup-only hit says so, on its line and in its tooltip.
  QTreeWidgetItem* markup = window->SearchTree->topLevelItem(1);
  EXPECT_TRUE(markup->data(0, kSnippetInMarkupRole).toBool());
  EXPECT_EQ(markup->toolTip(0), "Markup\n" + SearchResultDelegate::kInMarkupNote +
                                    "<title>Markup</title><p><img alt=\"needle\" "
                                    "src=\"x.png\">hay</p>");
  EXPECT_FALSE(window->SearchTree->topLevelItem(0)->data(0, kSnippetInMarkupRole).toBool());
  // The note is drawn: the row's picture differs from the same row without it.
  window->SearchTree->viewport()->repaint();
  const QRect row = window->SearchTree->visualItemRect(markup);
  const QImage drawn = window->SearchTree->viewport()->grab(row).toImage();
  markup->setData(0, kSnippetInMarkupRole, false);
  window->SearchTree->viewport()->repaint();
  EXPECT_NE(window->SearchTree->viewport()->grab(row).toImage(), drawn);

  QSignalSpy finished(window.get(), &TBB1::SearchFinished);
  Pick(window->SearchMatchBox, "Page text");
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"ONCE.HTM", "OFTEN.HTM", "REFERENCE.HTM", "TITLED.HTM"}));
  EXPECT_EQ(window->Label3->text(), "4 Pages found");

  Pick(window->SearchOrderBox, "Relevance");
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 2; }));
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"TITLED.HTM", "OFTEN.HTM", "REFERENCE.HTM", "ONCE.HTM"}));
  // The captions and lines go with their pages.
  EXPECT_EQ(window->SearchTree->topLevelItem(0)->text(0), "The Needle");
  EXPECT_EQ(window->SearchTree->topLevelItem(2)->data(0, kSnippetRole).toString(), "needle");

  // A result opens its own page in the new order.
  QTreeWidgetItem* often = window->SearchTree->topLevelItem(1);
  QTest::mouseClick(window->SearchTree->viewport(), Qt::LeftButton, {},
                    window->SearchTree->visualItemRect(often).center());
  EXPECT_TRUE(WaitForAddress(*window, "http://ebook/OFTEN.HTM"))
      << window->webbrowser1->LocationURL().toStdString();

  Pick(window->SearchMatchBox, "Page source");
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 3; }));
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"TITLED.HTM", "OFTEN.HTM", "ONCE.HTM", "MARKUP.HTM"}));
  Pick(window->SearchOrderBox, "Book order");
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 4; }));
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"ONCE.HTM", "MARKUP.HTM", "OFTEN.HTM", "TITLED.HTM"}));
  EXPECT_TRUE(window->Button1->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A book large enough that its search is still running when the reader changes a choice: the
// search starts again with it, and only its results are listed.
TEST_F(SearchChoice, AChoiceChangedDuringASearchStartsItAgain) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=P0.HTM"});
  std::string filler;
  for (int i = 0; filler.size() < 40000; ++i) filler += "word" + std::to_string(i * 7919) + " ";
  for (int page = 0; page < 400; ++page) {
    const bool shown = page % 100 == 0;
    book.Add("P" + std::to_string(page) + ".HTM",
             "<title>Page " + std::to_string(page) + "</title>" +
                 (shown ? "<p>needle</p>" : "<p class=\"needle\"></p>") + filler);
  }
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->SpeedButton6Click();
  window->Edit1->setText("needle");
  window->Button1Click();
  ASSERT_TRUE(window->Searching());
  QSignalSpy finished(window.get(), &TBB1::SearchFinished);
  Pick(window->SearchMatchBox, "Page text");
  ASSERT_TRUE(window->Searching());
  ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }, 60000));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(Names(*window),
            (std::vector<std::string>{"P0.HTM", "P100.HTM", "P200.HTM", "P300.HTM"}));
  EXPECT_EQ(window->Label3->text(), "4 Pages found");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A record that cannot be read ends a search by relevance there: the pages found before it are
// listed ranked among themselves, and the error box shows once.
TEST_F(SearchChoice, AFailureListsThePagesFoundBeforeItRanked) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Broken",
                 "[search]", "order=relevance"})
      .Add("1.HTM", "<title>One</title><p>needle and a long text of hay around it</p>")
      .Add("2.HTM", "<title>Two</title><p>needle needle</p>")
      .AddCorrupt("3.HTM")
      .Add("4.HTM", "<title>Needle</title><p>needle</p>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  ASSERT_TRUE(SearchFor(*window, "needle"));
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"2.HTM", "1.HTM"}));
  EXPECT_EQ(window->Label3->text(), "2 Pages found");
  EXPECT_TRUE(window->Button1->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_EQ(RecordedMessages()[0].caption, "Broken");
}

// The book's [search] order and match set the choices at the start; a word the viewer does not
// know keeps the default, the order of the archive and the page's source.
TEST_F(SearchChoice, TheBooksDefaultsFromItsSettings) {
  struct Case {
    std::vector<std::string> keys;
    const char* order;
    const char* match;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{}, "Book order", "Page source", {"ONCE.HTM", "MARKUP.HTM", "OFTEN.HTM", "TITLED.HTM"}},
      {{"order=relevance", "match=text"},
       "Relevance",
       "Page text",
       {"TITLED.HTM", "OFTEN.HTM", "REFERENCE.HTM", "ONCE.HTM"}},
      {{"order=Relevance"},
       "Relevance",
       "Page source",
       {"TITLED.HTM", "OFTEN.HTM", "ONCE.HTM", "MARKUP.HTM"}},
      {{"match=TEXT"},
       "Book order",
       "Page text",
       {"ONCE.HTM", "OFTEN.HTM", "REFERENCE.HTM", "TITLED.HTM"}},
      {{"order=best", "match=visible"},
       "Book order",
       "Page source",
       {"ONCE.HTM", "MARKUP.HTM", "OFTEN.HTM", "TITLED.HTM"}},
  };
  for (const Case& c : cases) {
    const std::string what = c.keys.empty() ? "no keys" : c.keys.front();
    auto window = Open(ChoicesBook(c.keys));
    ASSERT_TRUE(WaitForPage(*window)) << what;
    EXPECT_EQ(window->SearchOrderBox->currentText(), c.order) << what;
    EXPECT_EQ(window->SearchMatchBox->currentText(), c.match) << what;
    ASSERT_TRUE(SearchFor(*window, "needle")) << what;
    EXPECT_EQ(Names(*window), c.names) << what;
  }
}

// With the bookmark kept, the reader's choices come back at the next start, over the book's
// defaults; without it, every start has the book's.
TEST_F(SearchChoice, TheReadersChoiceIsKeptAcrossARestart) {
  const std::string key = BookmarkKeyPath("Choices", "{C1}");
  const TestBook kept = ChoicesBook({"order=relevance", "match=text"}, true);
  {
    auto window = Open(kept);
    ASSERT_TRUE(WaitForPage(*window));
    window->SpeedButton6Click();
    Pick(window->SearchOrderBox, "Book order");
    Pick(window->SearchMatchBox, "Page source");
    window->close();
  }
  EXPECT_EQ(ReadUserString(key, "search"), QString("book source"));
  {
    auto window = Open(kept);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(window->SearchOrderBox->currentText(), "Book order");
    EXPECT_EQ(window->SearchMatchBox->currentText(), "Page source");
    ASSERT_TRUE(SearchFor(*window, "needle"));
    EXPECT_EQ(Names(*window),
              (std::vector<std::string>{"ONCE.HTM", "MARKUP.HTM", "OFTEN.HTM", "TITLED.HTM"}));
    Pick(window->SearchMatchBox, "Page text");
    ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }));
    window->close();
  }
  EXPECT_EQ(ReadUserString(key, "search"), QString("book text"));
  {
    // A value that does not read is ignored: the book's defaults stand.
    ASSERT_TRUE(WriteUserStrings(key, {{"search", QStringLiteral("sorted visible")}}));
    auto window = Open(kept);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(window->SearchOrderBox->currentText(), "Relevance");
    EXPECT_EQ(window->SearchMatchBox->currentText(), "Page text");
    window->close();
  }

  const TestBook not_kept = ChoicesBook({"order=relevance"}, false);
  ASSERT_TRUE(WriteUserStrings(key, {{"search", QStringLiteral("book text")}}));
  {
    auto window = Open(not_kept);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(window->SearchOrderBox->currentText(), "Relevance");
    EXPECT_EQ(window->SearchMatchBox->currentText(), "Page source");
    Pick(window->SearchOrderBox, "Book order");
    window->close();
  }
  EXPECT_EQ(ReadUserString(key, "search"), QString("book text"));
}

}  // namespace
}  // namespace ebook
