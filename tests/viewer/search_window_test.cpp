// The search of all pages and of the page on screen, in the real window with the real engine.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/find_bar.h"
#include "page_input.h"
#include "platform/shell_open.h"
#include "units/archive_format.h"
#include "units/exe_image.h"
#include "units/record_walk.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/search_result_delegate.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class Search : public WindowTest {
 protected:
  // Pages of every kind the search meets, in this archive order.
  static TestBook SearchBook(char delivery = '0') {
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, delivery}}), "home=1.HTM", "[cInfo]",
                   "title=Search book", "[cTool]", "BL6=Find"})
        .Add("1.HTM",
             "<html><head><TITLE>  First Page \r\n</Title></head>"
             "<body><p id=\"t\">page one</p>The Quick  Brown fox</body></html>")
        .Add("2.HTM", "<html><title>Second</title><body><p id=\"t\">two</p>quick brown</body>")
        .Add("A ACTION.HTM", "<html><body><p id=\"t\">action page</p>Quick Brown</body></html>")
        .Add("NOTES.TXT", "plain notes: QUICK BROWN")
        .Add("lower.htm", "quick brown, never searched")
        .Add("PAGE.HTML", "<TITLE>Html &amp; <b>page</b></TITLE>qUiCk BrOwN")
        .Add("PICS/DOT.PNG", "quick brown inside a picture record")
        .Add("ACCENTS.HTM", "<title>Accents</title>\u00C9T\u00C9");
    return book;
  }

  // Types the text, clicks the search button and waits for the search to end.
  static bool SearchFor(TBB1& window, const QString& text) {
    window.Edit1->setText(text);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    return WaitUntil([&] { return !window.Searching(); });
  }

  static std::vector<std::string> Captions(TBB1& window) {
    std::vector<std::string> captions;
    for (int i = 0; i < window.SearchTree->topLevelItemCount(); ++i)
      captions.push_back(window.SearchTree->topLevelItem(i)->text(0).toStdString());
    return captions;
  }
};

TEST_F(Search, ResultsFollowTheMatchingRules) {
  struct Case {
    const char* text;
    std::vector<std::string> captions;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      // Any case of ASCII letters; the title with its references decoded; the record name
      // without a title.
      {"QUICK brown",
       {"Second", "A ACTION.HTM", "NOTES.TXT", "Html & <b>page</b>"},
       {"2.HTM", "A ACTION.HTM", "NOTES.TXT", "PAGE.HTML"}},
      // Outer blanks and controls do not count; inner blanks must match exactly.
      {" \t quick brown \r\n",
       {"Second", "A ACTION.HTM", "NOTES.TXT", "Html & <b>page</b>"},
       {"2.HTM", "A ACTION.HTM", "NOTES.TXT", "PAGE.HTML"}},
      {"quick  brown", {"First Page"}, {"1.HTM"}},
      // Markup is searched too.
      {"title",
       {"First Page", "Second", "Html & <b>page</b>", "Accents"},
       {"1.HTM", "2.HTM", "PAGE.HTML", "ACCENTS.HTM"}},
      // Only ASCII letters fold: an accented capital does not find its small letter.
      {"\u00C9t\u00C9", {"Accents"}, {"ACCENTS.HTM"}},
      {"\u00E9t\u00E9", {}, {}},
      {"inside a picture", {}, {}},
      {"never searched", {}, {}},
  };
  auto window = Open(SearchBook());
  ASSERT_TRUE(WaitForPage(*window));
  for (const Case& c : cases) {
    // Every search starts from the results of the one before.
    ASSERT_TRUE(SearchFor(*window, QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ(Captions(*window), c.captions) << c.text;
    EXPECT_EQ(window->SearchResultNames, c.names) << c.text;
    EXPECT_EQ(window->Label3->text(), QStringLiteral("%1 Pages found").arg(c.captions.size()))
        << c.text;
    EXPECT_TRUE(window->Button1->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(Search, EmptyTextChangesNothing) {
  auto window = Open(SearchBook());
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(SearchFor(*window, "second"));
  ASSERT_EQ(window->Label3->text(), "1 Pages found");
  ASSERT_TRUE(SearchFor(*window, " \t "));
  EXPECT_EQ(Captions(*window), std::vector<std::string>{"Second"});
  EXPECT_EQ(window->SearchResultNames, std::vector<std::string>{"2.HTM"});
  EXPECT_EQ(window->Label3->text(), "1 Pages found");
}

TEST_F(Search, EnterSearchesAndNeverReachesTheField) {
  auto window = Open(SearchBook());
  ASSERT_TRUE(WaitForPage(*window));
  window->SpeedButton6Click();
  QSignalSpy returns(window->Edit1, &QLineEdit::returnPressed);
  QTest::keyClicks(window->Edit1, "Second");
  QTest::keyClick(window->Edit1, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }));
  EXPECT_EQ(Captions(*window), std::vector<std::string>{"Second"});
  EXPECT_EQ(returns.count(), 0);
  EXPECT_EQ(window->Edit1->text(), "Second");
  QTest::keyClick(window->Edit1, Qt::Key_Enter);
  ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }));
  EXPECT_EQ(returns.count(), 0);
  EXPECT_EQ(window->Label3->text(), "1 Pages found");
}

TEST_F(Search, SearchButtonShowsThePanel) {
  TestBook book = SearchBook();
  book.Toc({{"One", "1.HTM"}});
  auto window = Open(book);
  window->TocPanel->show();
  window->SpeedButton[6]->click();
  EXPECT_FALSE(window->SearchPanel->isHidden());
  EXPECT_TRUE(window->TocPanel->isHidden());
  EXPECT_TRUE(window->SplitterShown());
  EXPECT_FALSE(window->Panel2->isHidden());
  EXPECT_EQ(window->SearchLabel->text(), "Search");
  EXPECT_EQ(window->Button1->text(), "Find");  // the toolbar button's caption
}

TEST_F(Search, SearchButtonGivesTheFieldTheFocus) {
  auto window = Open(SearchBook());
  window->activateWindow();
  ASSERT_TRUE(WaitForPage(*window));
  window->Edit1->setText("typed before");
  window->webbrowser1->UIActivate();
  ASSERT_NE(QApplication::focusWidget(), window->Edit1);
  QTest::mouseClick(window->SpeedButton[6], Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), window->Edit1);
  // What the reader types replaces the text of the last search.
  QTest::keyClicks(QApplication::focusWidget(), "fox");
  EXPECT_EQ(window->Edit1->text(), "fox");
}

// Titles are HTML text: their character references are shown decoded, record names as they stand.
TEST_F(Search, CaptionsShowTitlesWithTheirReferencesDecoded) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM", "<title> Intro &#8212; Tom &amp; Jerry&nbsp;&copy; </title>cartoon")
      .Add("2.HTM", "<title>&lt;dl&gt; &#x2014; caf\xE9</title>cartoon")
      .Add("R&AMP;D.TXT", "cartoon notes");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(SearchFor(*window, "cartoon"));
  EXPECT_EQ(Captions(*window), (std::vector<std::string>{"Intro \u2014 Tom & Jerry\u00A0\u00A9",
                                                         "<dl> \u2014 caf\u00E9", "R&AMP;D.TXT"}));
}

// Under each caption a line of its page's text around the first hit, drawn as the result's second
// line; the tooltip holds the caption and the whole line.
TEST_F(Search, ResultsShowALineOfTheirPageAroundTheHit) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM",
           "<html><head><title>Foxes</title><style>p.quick { }</style></head><body>"
           "<h1>Foxes</h1><p>Of all the animals of the forest, the <b>Quick brown</b> fox is "
           "the fastest &amp; the cleverest; it runs all day long through the trees.</p>")
      .Add("NOTES.TXT", "notes: a quick brown <fox> as plain text");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->SpeedButton6Click();
  ASSERT_TRUE(SearchFor(*window, "quick brown"));
  ASSERT_EQ(Captions(*window), (std::vector<std::string>{"Foxes", "NOTES.TXT"}));

  const QString expected[] = {QString::fromUtf8("\u2026animals of the forest, the Quick brown fox "
                                                "is the fastest & the cleverest; it\u2026"),
                              "notes: a quick brown <fox> as plain text"};
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* result = window->SearchTree->topLevelItem(i);
    EXPECT_EQ(result->toolTip(0), result->text(0) + "\n" + expected[i]) << i;
  }

  // Two lines a row: the caption's and, below it, the snippet's, which is drawn.
  QTreeWidgetItem* foxes = window->SearchTree->topLevelItem(0);
  const QRect row = window->SearchTree->visualItemRect(foxes);
  const int caption_height = QFontMetrics(window->SearchTree->font()).height();
  EXPECT_GE(row.height(), caption_height * 17 / 10);
  window->SearchTree->clearSelection();
  window->SearchTree->setCurrentItem(nullptr);
  const QImage shown = window->SearchTree->viewport()->grab(row).toImage();
  const QColor base = window->SearchTree->palette().color(QPalette::Base);
  int written = 0;
  for (int y = caption_height + 1; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) written += QColor(shown.pixel(x, y)) != base;
  }
  EXPECT_GT(written, 20);
}

class ResultClick : public Search, public testing::WithParamInterface<char> {};

TEST_P(ResultClick, OpensTheRecordAsStoredAndAgainWhenClickedAgain) {
  auto window = Open(SearchBook(GetParam()));
  ASSERT_TRUE(WaitForPage(*window));
  window->SpeedButton6Click();
  ASSERT_TRUE(SearchFor(*window, "quick brown"));
  ASSERT_EQ(window->SearchTree->topLevelItemCount(), 4);
  const QString address =
      GetParam() == '1'
          ? QUrl::fromLocalFile(QString::fromStdString(window->BaseURL + "A ACTION.HTM")).toString()
          : QStringLiteral("http://ebook/A%20ACTION.HTM");

  QTreeWidgetItem* action = window->SearchTree->topLevelItem(1);
  const QPoint place = window->SearchTree->visualItemRect(action).center();
  QTest::mouseClick(window->SearchTree->viewport(), Qt::LeftButton, {}, place);
  ASSERT_TRUE(WaitForAddress(*window, address)) << window->webbrowser1->LocationURL().toStdString();
  EXPECT_EQ(PageMark(*window), "action page");

  // Clicking the selected result again opens it again.
  RunScript(window->webbrowser1->page(), "document.getElementById('t').textContent='changed'");
  ASSERT_EQ(PageMark(*window), "changed");
  QTest::mouseClick(window->SearchTree->viewport(), Qt::LeftButton, {}, place);
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "action page"; }));

  // Moving the selection with the keys opens nothing.
  window->SearchTree->setFocus();
  QTest::keyClick(window->SearchTree, Qt::Key_Down);
  Pump(500);
  EXPECT_EQ(window->SearchTree->currentItem(), window->SearchTree->topLevelItem(2));
  EXPECT_EQ(window->webbrowser1->LocationURL(), address);
}

// The pixels of the page that the engine paints in the colour of its find's current match.
int MarkedPixels(TBB1& window) {
  const QImage shown =
      window.webbrowser1->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int marked = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor colour(shown.pixel(x, y));
      if (colour.red() > 240 && colour.green() > 120 && colour.green() < 180 && colour.blue() < 90)
        ++marked;
    }
  }
  return marked;
}

// Enter on a result opens it as a click does, and the page shows the searched text marked by the
// engine's find; the page opened any other way shows no marks.
TEST_P(ResultClick, EnterOpensTheSelectedResultWithTheSearchedTextMarked) {
  auto window = Open(SearchBook(GetParam()));
  window->activateWindow();
  ASSERT_TRUE(WaitForPage(*window));
  const QString home = window->webbrowser1->LocationURL();
  window->SpeedButton[6]->click();
  ASSERT_TRUE(SearchFor(*window, "Quick BROWN"));
  ASSERT_EQ(window->SearchTree->topLevelItemCount(), 4);

  // The arrows move between the results and open nothing.
  window->SearchTree->setFocus();
  window->SearchTree->setCurrentItem(window->SearchTree->topLevelItem(2));
  QTest::keyClick(window->SearchTree, Qt::Key_Up);
  Pump(300);
  ASSERT_EQ(window->SearchTree->selectedItems(),
            QList<QTreeWidgetItem*>{window->SearchTree->topLevelItem(1)});
  EXPECT_EQ(window->webbrowser1->LocationURL(), home);
  EXPECT_EQ(MarkedPixels(*window), 0);

  QSignalSpy found(window->webbrowser1->page(), &QWebEnginePage::findTextFinished);
  QTest::keyClick(window->SearchTree, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "action page"; }));
  ASSERT_TRUE(WaitUntil([&] { return found.count() > 0; }));
  const auto result = found.last().at(0).value<QWebEngineFindTextResult>();
  EXPECT_EQ(result.numberOfMatches(), 1);
  EXPECT_EQ(result.activeMatch(), 1);
  EXPECT_TRUE(WaitUntil([&] { return MarkedPixels(*window) > 0; }));

  // The next search takes the marks off.
  ASSERT_TRUE(SearchFor(*window, "two"));
  EXPECT_TRUE(WaitUntil([&] { return MarkedPixels(*window) == 0; }));

  // Enter on the numeric pad too; the page opened again another way shows no marks.
  window->SearchTree->setFocus();
  QTest::keyClick(window->SearchTree, Qt::Key_Down);
  QTest::keyClick(window->SearchTree, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "two"; }));
  ASSERT_TRUE(WaitUntil([&] { return MarkedPixels(*window) > 0; }));
  const qsizetype finds = found.count();
  window->OpenPageURL(window->BaseURL + "2.HTM");
  ASSERT_TRUE(WaitUntil([&] { return MarkedPixels(*window) == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return !window->webbrowser1->Busy(); }));
  Pump(500);
  EXPECT_EQ(PageMark(*window), "two");
  EXPECT_EQ(MarkedPixels(*window), 0);
  EXPECT_EQ(found.count(), finds);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, ResultClick, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

// A book large enough that its search takes several slices of the event loop.
TestBook LargeBook() {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=P0.HTM"});
  std::string filler;
  for (int i = 0; filler.size() < 40000; ++i) filler += "word" + std::to_string(i * 7919) + " ";
  for (int page = 0; page < 400; ++page) {
    const std::string marker = page % 100 == 0 ? "needle" : "hay";
    book.Add("P" + std::to_string(page) + ".HTM",
             "<title>Page " + std::to_string(page) + "</title>" + marker + filler);
  }
  return book;
}

TEST_F(Search, WindowStaysResponsiveAndASecondRequestIsIgnored) {
  auto window = Open(LargeBook());
  ASSERT_TRUE(WaitForPage(*window));
  window->Edit1->setText("needle");
  window->Button1Click();
  ASSERT_TRUE(window->Searching());
  EXPECT_FALSE(window->Button1->isEnabled());
  EXPECT_EQ(window->Label3->text(), "Searching...");
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // Another request while it runs, through Enter, which the disabled button does not stop.
  window->Edit1->setText("hay");
  QTest::keyClick(window->Edit1, Qt::Key_Return);
  // Timers keep running while the search does.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(1);
  QSignalSpy finished(window.get(), &TBB1::SearchFinished);
  ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }, 60000));
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(Captions(*window),
            (std::vector<std::string>{"Page 0", "Page 100", "Page 200", "Page 300"}));
  EXPECT_EQ(window->SearchResultNames,
            (std::vector<std::string>{"P0.HTM", "P100.HTM", "P200.HTM", "P300.HTM"}));
  EXPECT_EQ(window->Label3->text(), "4 Pages found");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Search, ClosingOrDestroyingTheWindowDuringASearchIsSafe) {
  auto window = Open(LargeBook());
  ASSERT_TRUE(WaitForPage(*window));
  window->Edit1->setText("needle");
  window->Button1Click();
  ASSERT_TRUE(window->Searching());
  window->close();
  ASSERT_TRUE(WaitUntil([&] { return !window->Searching(); }, 60000));
  EXPECT_EQ(window->Label3->text(), "4 Pages found");

  window->Button1Click();
  ASSERT_TRUE(window->Searching());
  window.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Pump(100);
}

// Destroyed once the first results are listed: its workers are in the middle of records or wait
// for the window to take the ones they finished, and go with it.
TEST_F(Search, DestroyingTheWindowWhileItsWorkersSearchIsSafe) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=P0.HTM"});
  for (int page = 0; page < 1000; ++page) {
    book.Add("P" + std::to_string(page) + ".HTM",
             "<title>Page " + std::to_string(page) + "</title>" +
                 std::string(static_cast<size_t>(page % 9) * 1000, 'x') + " needle");
  }
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->Edit1->setText("needle");
  window->Button1Click();
  // One pass over the events at a time: the search is destroyed at its first results.
  QElapsedTimer clock;
  clock.start();
  while (window->SearchTree->topLevelItemCount() == 0 && clock.elapsed() < 15000)
    QCoreApplication::processEvents();
  ASSERT_GT(window->SearchTree->topLevelItemCount(), 0);
  ASSERT_TRUE(window->Searching());
  window.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Pump(100);
}

TEST_F(Search, FailureRestoresTheWindowAndGoesToTheErrorBox) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Broken"})
      .Add("1.HTM", "<title>One</title>found")
      .AddCorrupt("2.HTM")
      .Add("3.HTM", "<title>Three</title>found");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  ASSERT_TRUE(SearchFor(*window, "found"));
  EXPECT_EQ(Captions(*window), std::vector<std::string>{"One"});
  EXPECT_EQ(window->SearchResultNames, std::vector<std::string>{"1.HTM"});
  EXPECT_EQ(window->Label3->text(), "1 Pages found");
  EXPECT_TRUE(window->Button1->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_EQ(RecordedMessages()[0].caption, "Broken");
  EXPECT_FALSE(RecordedMessages()[0].text.isEmpty());
  EXPECT_TRUE(RecordedMessages()[0].text.endsWith('.'));
}

// The book's search index as the builder writes it, last: the data of `record` as a record of the
// test book.
void AddSearchIndex(TestBook& book, const Bytes& record) {
  const size_t head = kRecordStartMarker.size() + kSearchIndexRecord.size() + 1;
  const size_t tail = kRecordEndMarker.size() + kSearchIndexRecord.size();
  book.AddRaw(kSearchIndexRecord,
              std::string_view(record).substr(head, record.size() - head - tail));
}

TEST_F(Search, ABookWithItsSearchIndexGivesTheSameResults) {
  const TestBook plain = SearchBook();
  TestBook indexed = plain;
  AddSearchIndex(indexed, SearchIndexRecordOf(ArchiveImage(plain.archive(), 0)));
  const std::vector<std::string> texts = {
      "QUICK brown", "quick  brown",  "title",          "q",  "qu",
      "\u00C9",      "\u00C9t\u00C9", "never searched", "zzz"};
  std::vector<std::vector<std::string>> captions, names;
  {
    auto window = Open(plain);
    ASSERT_TRUE(WaitForPage(*window));
    for (const std::string& text : texts) {
      ASSERT_TRUE(SearchFor(*window, QString::fromUtf8(text)));
      captions.push_back(Captions(*window));
      names.push_back(window->SearchResultNames);
    }
  }
  auto window = Open(indexed);
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(SearchIndex::Open(ExeImage()).has_value());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(SearchFor(*window, QString::fromUtf8(texts[i])));
    EXPECT_EQ(Captions(*window), captions[i]) << texts[i];
    EXPECT_EQ(window->SearchResultNames, names[i]) << texts[i];
  }
}

// With the index only the pages that may hold the text are read: a page damaged since the build
// that cannot hold it costs the search nothing (without the index it ends the list, above).
TEST_F(Search, TheSearchIndexSparesThePagesThatCannotHoldTheText) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Broken"})
      .Add("1.HTM", "<title>One</title>found")
      .AddCorrupt("2.HTM")
      .Add("3.HTM", "<title>Three</title>found");
  SearchIndexWriter writer;
  writer.add_page("1.HTM", PageGrams("<title>One</title>found"));
  writer.add_page("2.HTM", PageGrams("other words"));
  writer.add_page("3.HTM", PageGrams("<title>Three</title>found"));
  AddSearchIndex(book, writer.record(book.archive().size()));
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  ASSERT_TRUE(SearchFor(*window, "found"));
  EXPECT_EQ(Captions(*window), (std::vector<std::string>{"One", "Three"}));
  EXPECT_EQ(window->Label3->text(), "2 Pages found");
  EXPECT_TRUE(RecordedMessages().empty());
  // A text the damaged page may hold reads it, and fails as without the index.
  ASSERT_TRUE(SearchFor(*window, "words"));
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
}

// A book as the builder writes it, the positions of its records first and its search index last,
// listed by them: the window trusts both. The book is never searched for its records, and a page
// damaged since the build that cannot hold the text is never read.
TEST_F(Search, ABookWithItsRecordPositionsAndItsSearchIndexTrustsBoth) {
  TestBook pages;
  pages.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Both"})
      .Add("1.HTM", "<title>One</title>found")
      .Add("2.HTM", "<title>Two</title>other words")
      .Add("3.HTM", "<title>Three</title>found");
  std::vector<RawRecord> records;
  {
    const ArchiveImage image(pages.archive(), 0);
    RecordWalk walk(image);
    WalkedRecord record;
    while (walk.next(record)) {
      const std::optional<RecordLocation> where = image.locate(record.name);
      ASSERT_TRUE(where.has_value());
      records.push_back(
          {Bytes(record.name),
           Bytes(image.bytes().substr(where->data_begin, where->data_end - where->data_begin))});
    }
  }
  Bytes archive;
  AppendRecordsWithSearchIndex(archive, records, IndexRoom::kAlways);
  TestBook book;
  {
    const ArchiveImage image(archive, 0);
    RecordWalk walk(image);
    WalkedRecord record;
    while (walk.next(record)) {
      const std::optional<RecordLocation> where = image.locate(record.name);
      ASSERT_TRUE(where.has_value());
      Bytes data(image.bytes().substr(where->data_begin, where->data_end - where->data_begin));
      if (record.name == "2.HTM") data.assign(data.size(), 'x');  // no zlib stream any more
      book.AddRaw(record.name, data);
    }
  }
  ASSERT_EQ(book.archive().size(), archive.size());

  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ExeImage().index_in_background();  // as a start of a large book asks
  EXPECT_TRUE(ExeImage().positions_in_use());
  ASSERT_TRUE(SearchIndex::Open(ExeImage()).has_value());
  ClearRecordedMessages();
  ASSERT_TRUE(SearchFor(*window, "found"));
  EXPECT_EQ(Captions(*window), (std::vector<std::string>{"One", "Three"}));
  EXPECT_TRUE(RecordedMessages().empty()) << "the damaged page was read";
  EXPECT_FALSE(ExeImage().index_started()) << "the book was searched for its records";
  EXPECT_EQ(ExeImage().index_waits(), 0u);
}

// More pages than the search has threads, of very different sizes so that they are finished out
// of order, with the hits spread out: listed in archive order all the same.
TEST_F(Search, ResultsFollowTheArchiveOrderWithManyPages) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=P0.HTM"});
  const int pages = 4 * static_cast<int>(SearchThreads()) + 40;
  std::vector<std::string> captions;
  std::vector<std::string> names;
  for (int page = 0; page < pages; ++page) {
    const std::string name = "P" + std::to_string(page) + ".HTM";
    const bool hit = page % 7 == 3;
    book.Add(name, "<title>Page " + std::to_string(page) + "</title>" +
                       std::string(static_cast<size_t>(page * 7919 % 13) * 20000, 'x') +
                       (hit ? " needle" : " hay"));
    if (!hit) continue;
    captions.push_back("Page " + std::to_string(page));
    names.push_back(name);
  }
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(SearchFor(*window, "needle"));
  EXPECT_EQ(Captions(*window), captions);
  EXPECT_EQ(window->SearchResultNames, names);
  EXPECT_EQ(window->Label3->text(), QStringLiteral("%1 Pages found").arg(captions.size()));
}

// A record that cannot be read mid-way, with hits on both sides of it and pages after it that the
// workers may already have searched: only the hits before it are listed, and one error box shows.
TEST_F(Search, AFailedRecordMidWayEndsTheListAtItsPlace) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=P0.HTM", "[cInfo]", "title=Broken"});
  std::vector<std::string> names;
  for (int page = 0; page < 4 * static_cast<int>(SearchThreads()) + 40; ++page) {
    const std::string name = "P" + std::to_string(page) + ".HTM";
    if (page == 30) {
      book.AddCorrupt(name);
      continue;
    }
    book.Add(name, "<title>T</title>" + std::string(page % 5 * 30000, 'x') +
                       (page % 3 == 0 ? " needle" : " hay"));
    if (page % 3 == 0 && page < 30) names.push_back(name);
  }
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  ASSERT_TRUE(SearchFor(*window, "needle"));
  EXPECT_EQ(window->SearchResultNames, names);
  EXPECT_EQ(window->SearchTree->topLevelItemCount(), static_cast<int>(names.size()));
  EXPECT_EQ(window->Label3->text(), QStringLiteral("%1 Pages found").arg(names.size()));
  EXPECT_TRUE(window->Button1->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Pump(200);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_EQ(RecordedMessages()[0].caption, "Broken");
}

// Pages of one title in several folders, as generated manuals hold them.
TEST_F(Search, ResultsOfOneCaptionShowTheirFoldersAndTheWholeCaptionInTheTooltip) {
  for (const char delivery : {'0', '1'}) {
    SCOPED_TRACE(delivery);
    TestBook book;
    // No BL6: the search of all pages still has a caption.
    book.Settings({"[cSettings]", "DATA=" + Data({{6, '1'}, {18, delivery}}), "home=INDEX.HTML",
                   "[cInfo]", "title=Manual"})
        .Add("INDEX.HTML", "<title>Index</title><p id=\"t\">top</p>needle")
        .Add("ALLOC/VEC/STRUCT.VEC.HTML", "<title>Vec in std::vec</title>needle")
        .Add("LIBRARY/INDEX.HTML", "<title>Index</title>needle")
        .Add("STD/VEC/STRUCT.VEC.HTML", "<title>Vec in std::vec</title>needle")
        .Add("UNIQUE.HTML",
             "<title>A caption far too long for a narrow pane to show it whole on one line</title>"
             "needle");
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(window->Button1->text(), "Search");
    window->SpeedButton6Click();
    window->Splitter1->setSizes({170, 500});
    ASSERT_TRUE(SearchFor(*window, "needle"));
    ASSERT_EQ(window->SearchTree->topLevelItemCount(), 5);
    const auto note = [&](int row) {
      return window->SearchTree->topLevelItem(row)->data(0, kCaptionNoteRole).toString();
    };
    const auto tip = [&](int row) { return window->SearchTree->topLevelItem(row)->toolTip(0); };
    EXPECT_EQ(note(0), "/");
    EXPECT_EQ(note(1), "ALLOC/VEC/");
    EXPECT_EQ(note(2), "LIBRARY/");
    EXPECT_EQ(note(3), "STD/VEC/");
    EXPECT_EQ(note(4), "");
    EXPECT_TRUE(tip(2).startsWith("Index  LIBRARY/\n")) << tip(2).toStdString();
    EXPECT_TRUE(tip(4).startsWith(
        "A caption far too long for a narrow pane to show it whole on one line\n"))
        << tip(4).toStdString();
    // The rows are drawn with the note: the picture of a noted row differs from its caption's.
    window->SearchTree->viewport()->repaint();
    const QRect row = window->SearchTree->visualItemRect(window->SearchTree->topLevelItem(2));
    const QImage drawn = window->SearchTree->viewport()->grab(row).toImage();
    window->SearchTree->topLevelItem(2)->setData(0, kCaptionNoteRole, QString());
    window->SearchTree->viewport()->repaint();
    EXPECT_NE(window->SearchTree->viewport()->grab(row).toImage(), drawn);
  }
}

// Find in the page as browsers have it, in both deliveries: a bar under the page that counts the
// matches and steps through them with the keys readers know.
TEST_F(Search, FindBarStepsThroughTheMatchesOfThePageOnScreen) {
  for (const char delivery : {'0', '1'}) {
    SCOPED_TRACE(delivery);
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, delivery}}), "home=1.HTM", "[cInfo]",
                   "title=Find book"})
        .Add("1.HTM",
             "<html><body><p id=\"t\">page one</p><a id=\"find\" href=\"#DO#FIND#\">find</a>"
             "<p>needle</p><div style=\"height:3000px\"></div><p>Needle</p><p>needle</p>"
             "<div style=\"height:3000px\"></div><p>needle</p></body></html>");
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    window->activateWindow();
    const int view_height = window->webbrowser1->view()->height();
    window->SpeedButton6Click();
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    FindBar* bar = window->webbrowser1->find_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return bar->isVisible(); }));
    // At the control's lower edge, the page above it and never under it.
    ASSERT_TRUE(WaitUntil([&] { return window->webbrowser1->view()->height() < view_height; }));
    EXPECT_GE(bar->geometry().top(), window->webbrowser1->view()->geometry().bottom());
    EXPECT_EQ(bar->geometry().bottom(), window->webbrowser1->rect().bottom());
    EXPECT_EQ(window->focusWidget(), bar->text_field());

    QTest::keyClicks(bar->text_field(), "needle");
    const auto shows = [&](const char* status) {
      return WaitUntil([&] { return bar->status()->text() == status; });
    };
    EXPECT_TRUE(shows("1 of 4")) << bar->status()->text().toStdString();
    QTest::keyClick(bar->text_field(), Qt::Key_Return);
    EXPECT_TRUE(shows("2 of 4")) << bar->status()->text().toStdString();
    // The hit is scrolled into view.
    EXPECT_TRUE(
        WaitUntil([&] { return Script(*window, "String(window.scrollY)").toInt() > 2000; }));
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_TRUE(shows("3 of 4")) << bar->status()->text().toStdString();
    QTest::keyClick(window.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(shows("2 of 4")) << bar->status()->text().toStdString();
    QTest::keyClick(bar->text_field(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_TRUE(shows("1 of 4")) << bar->status()->text().toStdString();
    QTest::mouseClick(bar->previous_button(), Qt::LeftButton);
    EXPECT_TRUE(shows("4 of 4")) << bar->status()->text().toStdString();
    QTest::mouseClick(bar->next_button(), Qt::LeftButton);
    EXPECT_TRUE(shows("1 of 4")) << bar->status()->text().toStdString();

    // With the case, the matches are counted again (from where the reader was).
    bar->match_case()->setChecked(true);
    EXPECT_TRUE(WaitUntil([&] { return bar->status()->text().endsWith(" of 3"); }))
        << bar->status()->text().toStdString();
    bar->text_field()->selectAll();
    QTest::keyClicks(bar->text_field(), "haystack");
    EXPECT_TRUE(shows("No matches")) << bar->status()->text().toStdString();

    QSignalSpy closed(bar, &FindBar::Closed);
    QTest::keyClick(bar->text_field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(WaitUntil([&] { return window->webbrowser1->view()->height() == view_height; }));

    // The page's own command opens the same bar.
    window->SpeedButton10Click();
    Pump(200);
    ASSERT_TRUE(WaitUntil([&] {
      Script(*window, "window.scrollTo(0, 0)");
      return Script(*window, "String(window.scrollY)") == "0";
    }));
    ASSERT_TRUE(ClickElement(*window, "find"));
    ASSERT_TRUE(WaitUntil([&] { return bar->isVisible(); }))
        << window->SearchPanel->isHidden() << " " << ElementCentre(*window, "find").y() << " "
        << window->webbrowser1->view()->height() << " "
        << window->webbrowser1->LocationURL().toStdString();
    EXPECT_EQ(window->webbrowser1->find_bar(), bar);
    EXPECT_FALSE(window->SearchPanel->isHidden());
    EXPECT_EQ(window->focusWidget(), bar->text_field());
  }
}

TEST_F(Search, FindBarNeedsADocument) {
  TestBook book;
  // Contents first, but none and no page: nothing opens.
  book.Settings({"[cSettings]", "DATA=" + Data({{20, '1'}})});
  auto window = Open(book);
  Pump(200);
  ASSERT_FALSE(window->webbrowser1->HasDocument());
  window->Button2Click();
  EXPECT_EQ(window->webbrowser1->find_bar(), nullptr);
}

}  // namespace
}  // namespace ebook
