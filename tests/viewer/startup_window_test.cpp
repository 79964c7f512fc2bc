// The window's creation from the book's settings, its messages, and a creation that fails.
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QGuiApplication>
#include <QScreen>

#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "units/record_positions.h"
#include "units/record_positions_writer.h"
#include "viewer/rules/error_box_text.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class Startup : public WindowTest {};

constexpr int kToolbarButtons[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};

TEST_F(Startup, EmptyDataEndsStartUpAfterTheTitle) {
  TestBook book = PagesBook();
  book.Toc({{"One", "1.htm"}})
      .Settings({"[cSettings]", "home=1.htm", "[cEve]", "start=never shown", "[cInfo]",
                 "title=Empty data", "[cTool]", "BL1=Back", "[PFiles]", "UseTOC=1",
                 "UseTOCauto=1"});
  auto window = Open(book);
  EXPECT_TRUE(window->CreationCompleted());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Empty data");
  EXPECT_EQ(ApplicationTitle(), "Empty data");
  EXPECT_EQ(window->SpeedButton[1]->text(), "Back");  // captions come before the end
  for (int button : kToolbarButtons) EXPECT_TRUE(window->SpeedButton[button]->isHidden());
  EXPECT_FALSE(window->Panel1->isHidden());
  EXPECT_FALSE(window->Image1->isHidden());
  EXPECT_TRUE(window->Panel2->isHidden());
  EXPECT_FALSE(window->SplitterShown());
  EXPECT_EQ(window->TOCtree->topLevelItemCount(), 0);
  EXPECT_TRUE(RecordedMessages().empty());
  Pump(300);
  EXPECT_FALSE(window->webbrowser1->HasDocument());
  EXPECT_TRUE(window->BaseURL.empty());
  EXPECT_FALSE(window->Timer1->enabled());
  window.reset();
  EXPECT_TRUE(PageFoldersInTemp().empty());
}

TEST_F(Startup, CaptionIsTheTitleOrStaysAsDesigned) {
  struct Case {
    std::vector<std::string> lines;
    const char* caption;
  } cases[] = {
      {{"[cInfo]", "title=My Book"}, "My Book"},
      {{"[cInfo]", "title="}, "eDevo"},
      {{"[cSettings]", "DATA=1"}, "VORPEX eDevo"},  // no title key: its default
  };
  for (const Case& c : cases) {
    SetApplicationTitle("before");
    TestBook book;
    book.Settings(c.lines);
    auto window = Open(book);
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_EQ(ApplicationTitle(), std::string(c.caption) == "eDevo" ? "before" : c.caption);
  }
}

TEST_F(Startup, ControlsTakeTheirTextsFromTheSettings) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{1, '1'}, {6, '1'}, {9, '1'}, {34, '1'}}),
                 "home=1.htm", "[cTool]", "BL1=Go back", "BL6=Find", "BL10=Contents",
                 "buttonwidth=40", "buttonheight=30", "[search]", "1=Look here:", "5=Shut"});
  auto window = Open(book);
  EXPECT_EQ(window->SpeedButton[1]->text(), "Go back");
  EXPECT_EQ(window->SpeedButton[12]->text(), "Contents");
  EXPECT_EQ(window->SpeedButton[2]->text(), "");  // an absent key gives an empty caption
  EXPECT_EQ(window->Label4->text(), "Look here:");
  EXPECT_EQ(window->Button2->text(), "Search this page");
  EXPECT_EQ(window->Label1->text(), "Search all pages for:");
  EXPECT_EQ(window->Button1->text(), "Find");
  EXPECT_EQ(window->Label2->text(), "Search results:");
  EXPECT_EQ(window->SpeedButton[10]->toolTip(), "Shut");
  // The toolbar at the bottom, its three buttons side by side.
  EXPECT_TRUE(window->ToolbarAtBottom());
  EXPECT_GT(window->Panel1->y(), window->webbrowser1->mapTo(window.get(), QPoint(0, 0)).y());
  EXPECT_EQ(window->Panel1->height(), 36);
  EXPECT_EQ(window->SpeedButton[1]->geometry(), QRect(0, 1, 40, 30));
  EXPECT_EQ(window->SpeedButton[6]->geometry(), QRect(41, 1, 40, 30));
  EXPECT_EQ(window->SpeedButton[9]->geometry(), QRect(82, 1, 40, 30));
  EXPECT_TRUE(window->SpeedButton[2]->isHidden());
}

TEST_F(Startup, NoToolbarHidesAndDisablesTheStrip) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{1, '1'}, {19, '1'}}), "home=1.htm"});
  auto window = Open(book);
  EXPECT_TRUE(window->Panel1->isHidden());
  EXPECT_FALSE(window->Panel1->isEnabled());
  EXPECT_TRUE(window->SpeedButton[1]->isHidden());
}

TEST_F(Startup, TableOfContentsPaneAtStart) {
  TestBook book = PagesBook();
  book.Toc({{"One", "1.htm"}, {"Heading", ""}, {"Two", "2.htm"}})
      .Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm", "[PFiles]", "UseTOC=1",
                 "UseTOCauto=1"});
  auto window = Open(book);
  EXPECT_FALSE(window->Panel2->isHidden());
  EXPECT_FALSE(window->TocPanel->isHidden());
  EXPECT_TRUE(window->SearchPanel->isHidden());
  EXPECT_TRUE(window->SplitterShown());
  ASSERT_EQ(window->TOCtree->topLevelItemCount(), 3);
  EXPECT_EQ(window->TOCtree->topLevelItem(1)->text(0), "Heading");
}

TEST_F(Startup, StartAndCloseMessagesCarryTheTitle) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm", "[cEve]", "start=Hello reader",
                 "close=Goodbye", "[cInfo]", "title=Messages"});
  auto window = Open(book);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_EQ(RecordedMessages()[0].caption, "Messages");
  EXPECT_EQ(RecordedMessages()[0].text, "Hello reader");
  EXPECT_FALSE(RecordedMessages()[0].error);
  ASSERT_TRUE(WaitForPage(*window));
  window->close();
  ASSERT_EQ(RecordedMessages().size(), 2u);
  EXPECT_EQ(RecordedMessages()[1].caption, "Messages");
  EXPECT_EQ(RecordedMessages()[1].text, "Goodbye");
}

// A corrupt table of contents fails its step: the error box, then the window all the same, with
// nothing after that step done.
TEST_F(Startup, FailingStepShowsTheErrorBoxAndTheWindowStillComesUp) {
  TestBook book = PagesBook();
  book.AddCorrupt("XTOC.KUVE")
      .Settings({"[cSettings]", "DATA=" + Data({{18, '1'}, {27, '1'}}), "home=1.htm", "[cNav]",
                 "interval=5", "[cEve]", "start=Before the failure", "[cInfo]", "title=Broken book",
                 "[PFiles]", "UseTOC=1", "UseTOCauto=1"});
  book.Use();
  std::string expected;
  try {
    Bytes ignored;
    GetRecord("XTOC.KUVE", ignored);
  } catch (const std::exception& error) {
    // The error's own text, then which record it was and what to do.
    expected = ErrorBoxText(error.what()) +
               "\n\nThe record XTOC.KUVE (the book's table of contents) of this book cannot be "
               "read: its data cannot be inflated (" +
               error.what() +
               "). The book file is damaged or incomplete: copy or download it again, or ask its "
               "author for a new copy.";
  }
  ASSERT_FALSE(expected.empty());

  auto window = Open(book);
  EXPECT_FALSE(window->CreationCompleted());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(RecordedMessages().size(), 2u);
  EXPECT_EQ(RecordedMessages()[0].text, "Before the failure");
  EXPECT_TRUE(RecordedMessages()[1].error);
  EXPECT_EQ(RecordedMessages()[1].caption, "Broken book");
  EXPECT_EQ(RecordedMessages()[1].text.toStdString(), expected);
  EXPECT_EQ(window->windowTitle(), "Broken book");
  EXPECT_TRUE(window->Panel2->isHidden());  // the pane step came after the failure
  EXPECT_TRUE(window->BaseURL.empty());
  EXPECT_TRUE(PageFoldersInTemp().empty());
  EXPECT_FALSE(window->Timer1->enabled());
  Pump(300);
  EXPECT_FALSE(window->webbrowser1->HasDocument());
}

TEST_F(Startup, AdvanceTimerRunsFromTheEndOfStartUp) {
  struct Case {
    char position27;
    const char* interval;
    bool enabled;
    uint32_t ms;
    bool armed;
  } cases[] = {
      {'1', "3", true, 3000, true},
      {'1', "0", true, 0, false},             // enabled, but an interval of 0 never fires
      {'1', "-1", true, 4294966296u, false},  // past the platform timer's range: never fires
      {'0', "3", false, 1000, false},         // interval not even read
  };
  for (const Case& c : cases) {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{27, c.position27}}), "home=1.htm", "[cNav]",
                   std::string("interval=") + c.interval});
    auto window = Open(book);
    EXPECT_EQ(window->Timer1->enabled(), c.enabled) << c.interval;
    EXPECT_EQ(window->Timer1->interval(), c.ms) << c.interval;
    EXPECT_EQ(window->Timer1->armed(), c.armed) << c.interval;
    window->close();
    EXPECT_FALSE(window->Timer1->enabled());
  }
}

TEST_F(Startup, BorderPlacementAndCaptionButtons) {
  const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  struct Case {
    std::vector<std::pair<int, char>> flags;
    bool tool;
    Qt::WindowFlags present;
    Qt::WindowFlags absent;
    bool fixed;
  } cases[] = {
      {{{29, '0'}}, false, Qt::FramelessWindowHint, {}, false},
      {{{29, '1'}, {30, '0'}, {31, '1'}, {32, '1'}, {33, '1'}},
       false,
       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint,
       Qt::FramelessWindowHint,
       true},
      {{{29, '2'}, {30, '0'}, {31, '0'}, {32, '1'}, {33, '1'}},
       false,
       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint,
       Qt::WindowMinimizeButtonHint,
       false},
      {{{29, '2'}, {30, '0'}, {31, '1'}, {32, '1'}},  // 33 is '0': no system menu, no buttons
       false,
       Qt::WindowTitleHint,
       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
       false},
      {{{29, '3'}, {30, '2'}}, true, {}, Qt::FramelessWindowHint, true},  // 30 is not read
      {{{29, '4'}}, true, {}, Qt::FramelessWindowHint, false},
  };
  for (const Case& c : cases) {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data(c.flags), "home=1.htm", "[cEve]", "width=500",
                   "height=300"});
    auto window = Open(book);
    const Qt::WindowFlags flags = window->windowFlags();
    const std::string data = Data(c.flags).substr(28, 5);
    EXPECT_EQ(window->windowType() == Qt::Tool, c.tool) << data;
    EXPECT_EQ(flags & c.present, c.present) << data;
    EXPECT_EQ(flags & c.absent, Qt::WindowFlags()) << data;
    // The book's size is the outer size, frame included (offscreen windows have a thin frame
    // too), and the window is centred by it.
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry().size() == QSize(500, 300); }, 5000))
        << data << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height();
    EXPECT_EQ(window->minimumSize() == window->maximumSize(), c.fixed) << data;
    EXPECT_EQ(window->frameGeometry().center(), screen_centre) << data;
  }
}

// A single border fixes the size, but not before a maximised start has filled the screen: it is
// fixed at the book's outer size once the window is back in its normal state.
TEST_F(Startup, SingleBorderStartsMaximisedAndIsFixedOnceRestored) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{29, '1'}, {30, '2'}}), "home=1.htm", "[cEve]",
                 "width=500", "height=300"});
  auto window = Open(book);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == screen; }, 5000))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  window->showNormal();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return window->frameGeometry().size() == QSize(500, 300) &&
               window->minimumSize() == window->maximumSize();
      },
      5000))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

TEST_F(Startup, MaximisedAndMinimisedStarts) {
  for (char placement : {'1', '2'}) {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{29, '2'}, {30, placement}}), "home=1.htm"});
    auto window = Open(book);
    const Qt::WindowState expected = placement == '1' ? Qt::WindowMinimized : Qt::WindowMaximized;
    EXPECT_TRUE(window->windowState() & expected) << placement;
  }
}

}  // namespace
}  // namespace ebook

namespace ebook {
namespace {

// Giving the tree the keyboard focus after a page has loaded must not open its first node.
TEST_F(Startup, TreeThatGetsTheFocusOpensNothing) {
  TestBook book = PagesBook();
  book.Toc({{"One", "1.htm"}, {"Two", "2.htm"}})
      .Settings({"[cSettings]", "DATA=" + Data({}), "home=2.htm", "[PFiles]", "UseTOC=1",
                 "UseTOCauto=1"});
  auto window = Open(book);
  window->activateWindow();
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.htm"));
  window->OpenPageURL("http://ebook/3.htm");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/3.htm"));
  Pump(300);
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/3.htm");
  EXPECT_TRUE(window->TOCtree->selectedItems().isEmpty());
}

// A page whose script never ends, in either delivery, keeps nothing from closing: the window
// closes through its closing path and goes, and the next window shows its page.
TEST_F(Startup, APageThatNeverStopsRunningStillLetsTheWindowClose) {
  for (const char delivery : {'0', '1'}) {
    SCOPED_TRACE(delivery);
    TestBook book = PagesBook();
    book.Add("LOOP.HTM",
             "<html><body><p id=\"t\">loop</p><script>for (;;) {}</script></body></html>")
        .Settings({"[cSettings]", "DATA=" + Data({{18, delivery}}), "home=loop.htm", "[cEve]",
                   "bookmark=1", "close=Bye", "[cInfo]", "title=Loop book"});
    auto window = Open(book);
    Pump(1000);
    EXPECT_TRUE(window->close());
    window.reset();
    EXPECT_TRUE(PageFoldersInTemp().empty());
    ASSERT_FALSE(RecordedMessages().empty());
    EXPECT_EQ(RecordedMessages().back().text, "Bye");
  }
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=2.htm"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(PageMark(*window), "page two");
}

// A temporary folder that cannot take the page folder: the reader is told which folder, why, and
// what to do, after the message the platform gives.
TEST_F(Startup, AnUnusableTemporaryFolderIsNamedWithWhatToDo) {
  const std::string kept = std::getenv("TMPDIR");
  const std::string missing = TestTempFolder() + "/no-such-folder";
  setenv("TMPDIR", missing.c_str(), 1);
  TestBook book = PagesBook();
  book.Settings(
      {"[cSettings]", "DATA=" + Data({{18, '1'}}), "home=1.htm", "[cInfo]", "title=Folder book"});
  auto window = Open(book);
  setenv("TMPDIR", kept.c_str(), 1);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  const std::string text = RecordedMessages()[0].text.toStdString();
  EXPECT_TRUE(text.starts_with("Cannot create file " + missing + "/TMP")) << text;
  EXPECT_NE(text.find("\n\nThe folder " + missing +
                      " cannot be written to (No such file or directory). Free some space there "
                      "or make it writable, or start the book with TMPDIR set to a folder that "
                      "you can write to."),
            std::string::npos)
      << text;
}

// Writes `front`, then a record named `filler` of 384 MB of zero pages (a hole of the sparse
// file), then `back`: a large book that takes no disk.
bool WriteAroundZeroPages(const std::filesystem::path& path, Bytes front, std::string_view filler,
                          std::string_view back) {
  front += kRecordStartMarker;
  front += filler;
  front += kNameTerminator;
  Bytes tail(kRecordEndMarker);
  tail += filler;
  tail += back;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(front.data(), static_cast<std::streamsize>(front.size()));
  out.seekp(static_cast<std::streamoff>(front.size() + (size_t{384} << 20)));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  return out.good();
}

// A plain large book (settings and pages, no contents, splash or toolbar pictures) as the builder
// writes it: the window asks for the records it lacks, and the list at the front answers them,
// so the first page comes while the index of the whole book is still being built. The book is a
// sparse file: a record of 384 MB of zero pages lies between its first and its last page.
TEST_F(Startup, APlainLargeBookOpensWithoutWaitingForItsIndex) {
  const std::filesystem::path path = std::filesystem::path(TestTempFolder()) / "large.book";
  {
    Bytes front;
    AppendRecord(front, kInternalRecordsRecord, "XSE1.KUVE\n");
    AppendRecord(front, "XSE1.KUVE", "[cSettings]\r\nDATA=" + Data({}) + "\r\nhome=1.htm\r\n");
    AppendRecord(front, "1.HTM", "<html><body><p id=\"t\">page one</p></body></html>");
    Bytes back;
    AppendRecord(back, "2.HTM", "<html><body><p id=\"t\">page two</p></body></html>");
    ASSERT_TRUE(WriteAroundZeroPages(path, front, "FILLER.BIN", back));
  }
  ExeImage() = LoadArchiveImage(path.string());
  ExeImage().index_in_background();
  {
    auto window = std::make_unique<TBB1>(factory_, std::vector<std::string>{});
    window->ShowAsDesigned();
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(PageMark(*window), "page one");
    EXPECT_EQ(ExeImage().index_waits(), 0u) << "a start's look-up waited for the whole index";
    // The book is whole all the same: its last page is found once the index is there.
    Bytes last;
    ExeImage().get_record("2.htm", last);
    EXPECT_NE(last.find("page two"), Bytes::npos);
  }
  ExeImage() = ArchiveImage();
  std::filesystem::remove(path);
}

// The same book as the builder now writes it, with the positions of all records first, and the
// first page's style sheet behind the 384 MB: every record is found where the positions say, so
// nothing waits and the book is never searched, not even in the background.
TEST_F(Startup, ABookWithItsRecordPositionsIsNeverSearched) {
  const std::filesystem::path path = std::filesystem::path(TestTempFolder()) / "positioned.book";
  const uint64_t filler = uint64_t{384} << 20;
  {
    struct Planned {
      Bytes name;
      Bytes data;  // empty for the filler, whose data are zero pages
    };
    const std::vector<Planned> records = {
        {Bytes(kInternalRecordsRecord), DeflateZlibStream("XPOS.KUVE\nXSE1.KUVE\n")},
        {"XSE1.KUVE", DeflateZlibStream("[cSettings]\r\nDATA=" + Data({}) + "\r\nhome=1.htm\r\n")},
        {"1.HTM", DeflateZlibStream("<html><head><link rel=stylesheet href=style.css></head>"
                                    "<body><p id=\"t\">page one</p></body></html>")},
        {"FILLER.BIN", {}},
        {"STYLE.CSS", DeflateZlibStream("p { color: green }")},
        {"Z.HTM", DeflateZlibStream("<html><body><p id=\"t\">page two</p></body></html>")}};
    std::vector<std::string_view> names{kRecordPositionsRecord};
    for (const Planned& r : records) names.push_back(r.name);
    const uint64_t own = StoredZlibStreamSize(RecordPositionsContentSize(names));
    std::vector<RecordPosition> positions{{Bytes(kRecordPositionsRecord), 0, own}};
    uint64_t next = RecordFrameSize(kRecordPositionsRecord) + own;
    for (const Planned& r : records) {
      const uint64_t size = r.name == "FILLER.BIN" ? filler : r.data.size();
      positions.push_back({r.name, next, size});
      next += RecordFrameSize(r.name) + size;
    }
    Bytes front;
    AppendRawRecord(front, kRecordPositionsRecord, RecordPositionsData(positions));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Planned& r : records) {
      if (r.name != "FILLER.BIN") {
        AppendRawRecord(front, r.name, r.data);
        continue;
      }
      front += kRecordStartMarker;
      front += r.name;
      front += kNameTerminator;
      out.write(front.data(), static_cast<std::streamsize>(front.size()));
      out.seekp(static_cast<std::streamoff>(front.size() + filler));
      front = Bytes(kRecordEndMarker) + r.name;
    }
    out.write(front.data(), static_cast<std::streamsize>(front.size()));
    ASSERT_TRUE(out.good());
  }
  ExeImage() = LoadArchiveImage(path.string());
  ExeImage().index_in_background();
  {
    auto window = std::make_unique<TBB1>(factory_, std::vector<std::string>{});
    window->ShowAsDesigned();
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(PageMark(*window), "page one");
    Bytes last;
    ExeImage().get_record("z.htm", last);
    EXPECT_NE(last.find("page two"), Bytes::npos);
    EXPECT_TRUE(ExeImage().positions_in_use());
    EXPECT_EQ(ExeImage().index_waits(), 0u) << "a look-up waited for the index";
    EXPECT_FALSE(ExeImage().index_started()) << "the book was searched for its records";
  }
  ExeImage() = ArchiveImage();
  std::filesystem::remove(path);
}

// An extracting large book: its first page is written first and shown while the rest is still
// being written, and a link to its last page, followed at once, shows that page: the request
// waits for it, and it is written before the pages ahead of it. On one core, so that the pages
// ahead of the last one (records that inflate past the bound, slow to refuse) would keep it
// waiting for the whole extraction. The book is a sparse file with 384 MB of zero pages.
TEST_F(Startup, AnExtractingLargeBookShowsItsFirstPageBeforeTheRestIsWritten) {
  const std::filesystem::path path = std::filesystem::path(TestTempFolder()) / "extracting.book";
  constexpr int kSlowPages = 8;
  {
    Bytes front;
    AppendRecord(front, kInternalRecordsRecord, "XSE1.KUVE\n");
    AppendRecord(front, "XSE1.KUVE",
                 "[cSettings]\r\nDATA=" + Data({{18, '1'}}) + "\r\nhome=1.htm\r\n");
    AppendRecord(front, "1.HTM",
                 "<html><body><p id=\"t\">page one</p><a id=\"last\" href=\"last.htm\">last</a>"
                 "</body></html>");
    const Bytes bomb = ZeroBomb(2 * kMaxRecordContent);
    for (int i = 0; i < kSlowPages; ++i)
      AppendRawRecord(front, "SLOW" + std::to_string(i) + ".HTM", bomb);
    Bytes back;
    AppendRecord(back, "LAST.HTM", "<html><body><p id=\"t\">last page</p></body></html>");
    ASSERT_TRUE(WriteAroundZeroPages(path, front, "ZEROS.KUVE", back));
  }
  {
    // The engine's threads start with all cores: only the extraction is kept to one.
    TestBook warm_book = PagesBook();
    warm_book.Settings({"[cSettings]", "DATA=" + Data({}), "home=2.htm"});
    auto warm = Open(warm_book);
    ASSERT_TRUE(WaitForPage(*warm));
  }
  cpu_set_t all_cores;
  ASSERT_EQ(sched_getaffinity(0, sizeof all_cores, &all_cores), 0);
  cpu_set_t one_core;
  CPU_ZERO(&one_core);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all_cores)) {
      CPU_SET(cpu, &one_core);
      break;
    }
  }
  ExeImage() = LoadArchiveImage(path.string());
  ExeImage().index_in_background();
  ASSERT_EQ(sched_setaffinity(0, sizeof one_core, &one_core), 0);
  {
    auto window = std::make_unique<TBB1>(factory_, std::vector<std::string>{});
    ASSERT_EQ(sched_setaffinity(0, sizeof all_cores, &all_cores), 0);
    window->ShowAsDesigned();
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_EQ(PageMark(*window), "page one");
    EXPECT_TRUE(window->ExtractionUnderWay()) << "the first page came after the whole book";
    Script(*window, "document.getElementById('last').click(); 'clicked'");
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "last page"; }));
    EXPECT_TRUE(window->ExtractionUnderWay()) << "the last page waited for the whole book";
    // The reader is told of the pages left out once all are done.
    ASSERT_TRUE(WaitUntil([&] { return !window->ExtractionUnderWay(); }, 60000));
    ASSERT_FALSE(RecordedMessages().empty());
    EXPECT_NE(RecordedMessages().back().text.toStdString().find(
                  std::to_string(kSlowPages) + " pages of this book could not be extracted"),
              std::string::npos)
        << RecordedMessages().back().text.toStdString();
  }
  EXPECT_TRUE(PageFoldersInTemp().empty());
  ExeImage() = ArchiveImage();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ebook
