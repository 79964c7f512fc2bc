// Command links clicked in real pages, the context menu, the Ctrl keys and the script dialogs, in
// the real window with the real engine.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QInputDialog>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineProfile>

#include "engine/print_preview.h"
#include "modal_closer.h"
#include "os/os_files.h"
#include "page_input.h"
#include "platform/page_message_gate.h"
#include "platform/shell_open.h"
#include "platform/user_store.h"
#include "viewer/qt_text.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/windows_paths.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// Both strings are pasted into the page's HTML unescaped, so neither may hold a double quote. The
// id is the link's visible text as well as what the tests click by, so it must be unique on the
// page and must not be "t" or "sentinel", which LinksPage uses itself.
struct Link {
  std::string id;
  std::string href;
};

// One page of links, one per line, each wide and tall enough to click; "sentinel" shows SENTINEL.
std::string LinksPage(const std::vector<Link>& links, const std::string& extra = "") {
  std::string page =
      "<html><head><title>Links</title><style>a{display:block;height:18px;width:300px;"
      "font:12px sans-serif}body{margin:0}</style></head><body><p id=\"t\">links</p>";
  for (const Link& link : links)
    page += "<a id=\"" + link.id + "\" href=\"" + link.href + "\">" + link.id + "</a>";
  // The sentinel comes after the tested links, and extra after the sentinel, so a frame passed as
  // extra does not shift any link.
  page += "<a id=\"sentinel\" href=\"#DO#SHOW#SENTINEL\">sentinel</a>" + extra + "</body></html>";
  return page;
}

// Fixture for books with command links. Messages are recorded rather than shown and opened paths
// go to opened_, so a test clicks a link and then compares two lists. A click that should do
// nothing is proved by clicking the sentinel next and finding no message ahead of its own.
class CommandLinks : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The recorder is handed the address of a member, so TearDown must withdraw it before the
    // fixture is destroyed.
    RecordShellOpens(&opened_);
  }
  void TearDown() override { RecordShellOpens(nullptr); }

  // The delivery character goes to position 18 of DATA. The title is the caption
  // MessagesUpToTheSentinel expects, and title, number and bookmark=1 are what the exit test
  // relies on when it reads the stored bookmark, so changing any of them here means changing those
  // checks too.
  static TestBook Book(const std::vector<Link>& links, char delivery = '0',
                       const std::string& extra = "") {
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, delivery}}), "home=1.HTM", "[cEve]",
                   "bookmark=1", "[cInfo]", "title=Link book", "enumber=L1"})
        .Add("1.HTM", LinksPage(links, extra))
        .Add("2.HTM", "<html><body><p id=\"t\">page two</p></body></html>");
    return book;
  }

  // The texts of the message boxes shown until the sentinel's message, which the sentinel's click
  // adds after whatever the clicks before it did.
  static std::vector<std::string> MessagesUpToTheSentinel(TBB1& window) {
    EXPECT_TRUE(ClickElement(window, "sentinel"));
    // Looks at the last message only, so any number may come before it. A tested link must
    // therefore never show the text SENTINEL itself, or the wait would end too early.
    EXPECT_TRUE(WaitUntil([] {
      return !RecordedMessages().empty() && RecordedMessages().back().text == "SENTINEL";
    }));
    std::vector<std::string> texts;
    for (const ShownMessage& message : RecordedMessages()) {
      EXPECT_EQ(message.caption, "Link book");
      texts.push_back(message.text.toStdString());
    }
    // Drops the sentinel's own message. If the wait timed out the list may be empty, and pop_back
    // on an empty vector is undefined, hence the check.
    if (!texts.empty()) texts.pop_back();
    // Starts the next call from an empty list; otherwise the old sentinel message would satisfy
    // its wait at once.
    ClearRecordedMessages();
    return texts;
  }

  // What the commands asked the desktop to open, in the order of the clicks.
  std::vector<std::string> opened_;
};

TEST_F(CommandLinks, ShowAndWhatIsNoCommand) {
  struct Case {
    Link link;
    // The messages expected before the sentinel's. An empty list means that no box appears, while
    // a list holding one empty string means that a box with no text does.
    std::vector<std::string> shown;
  };
  // Arguments arrive in capitals, so "hello%20world" is shown as "HELLO WORLD". In the "escapes"
  // case "%5c" is only raised to "%5C", the real "%5C" turns into a backslash, and "%2520" stays
  // whole because it does not contain "%20"; decoding it as a normal URL would have given "%20".
  const std::vector<Case> cases = {
      {{"show", "#do#show#hello%20world"}, {"HELLO WORLD"}},
      // The first marker counts; the second belongs to the argument.
      {{"twice", "#DO#SHOW#a#do#show#b"}, {"A#DO#SHOW#B"}},
      // Only "%5C" in capitals becomes a backslash, and before "%20" does.
      {{"escapes", "#DO#SHOW#%5c%5C%2520"}, {"%5C\\%2520"}},
      {{"empty", "#Do#ShOw#"}, {""}},
      // Four command characters, or an unknown word: nothing runs.
      {{"short", "#DO#SHOW"}, {}},
      {{"unknown", "#DO#XYZ12"}, {}},
      // A link to another page is caught the same way.
      {{"other", "2.HTM#DO#SHOW#OTHER%20PAGE"}, {"OTHER PAGE"}},
  };
  // All cases share one page that is never reloaded, so each click also shows that the command
  // before it left the page able to run another.
  std::vector<Link> links;
  for (const Case& c : cases) links.push_back(c.link);
  auto window = Open(Book(links));
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  for (const Case& c : cases) {
    ASSERT_TRUE(ClickElement(*window, QString::fromStdString(c.link.id)));
    EXPECT_EQ(MessagesUpToTheSentinel(*window), c.shown) << c.link.href;
    // The browser stays on the page, without the fragment.
    EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/1.HTM") << c.link.href;
    // The "other" case links to 2.HTM, whose mark is "page two", so this mark shows that the link
    // ran its command without the page being left.
    EXPECT_EQ(PageMark(*window), "links");
  }
}

// If the first click left its fragment in the address, the second would lead to where the page
// already is, and a browser fires no hashchange for that. Waiting for one message before clicking
// again keeps the two clicks apart.
TEST_F(CommandLinks, SameFragmentLinkClickedTwiceRunsTwice) {
  auto window = Open(Book({{"show", "#DO#SHOW#AGAIN"}}));
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  ASSERT_TRUE(ClickElement(*window, "show"));
  ASSERT_TRUE(WaitUntil([] { return RecordedMessages().size() == 1; }));
  ASSERT_TRUE(ClickElement(*window, "show"));
  ASSERT_TRUE(WaitUntil([] { return RecordedMessages().size() == 2; }));
  EXPECT_EQ(RecordedMessages()[1].text, "AGAIN");
}

// The argument is put in capitals before it is used, so the file a.txt can only be found by a
// search that ignores case. The path opened must then carry the spelling on disk, while the web
// address, which is not looked up, stays in capitals.
TEST_F(CommandLinks, OpenFillsInThePlaceholdersAndFindsThePath) {
  const fs::path docs = fs::path(TestTempFolder()) / "Docs";
  fs::create_directories(docs);
  std::ofstream(docs / "a.txt") << "a";
  // The folder written the Windows way, in another case.
  std::string windows_docs = "C:" + docs.string() + "\\A.TXT";
  // Gives a path such as C:\tmp\x\Docs\A.TXT from /tmp/x/Docs: a drive letter in front,
  // backslashes throughout, and a file name whose case differs from the one on disk.
  for (char& c : windows_docs) c = c == '/' ? '\\' : c;
  const std::vector<Link> links = {
      {"drv", "#DO#OPEN#$DRV$\\BOOKS\\A.PDF"},
      {"win", "#do#open#$win$%5CREADME.TXT"},
      {"docs", "#DO#OPEN#" + windows_docs},
      {"web", "#DO#OPEN#https://example.com/Page"},
  };
  auto window = Open(Book(links));
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  for (const Link& link : links)
    ASSERT_TRUE(ClickElement(*window, QString::fromStdString(link.id)));
  // Does two jobs: it shows that no open command put up a message, and it holds the test until all
  // four clicks before the sentinel have been handled, so opened_ is complete when compared.
  EXPECT_TRUE(MessagesUpToTheSentinel(*window).empty());
  // What $DRV$ stands for depends on where the book file is mounted on the machine running the
  // test, so the expected path is worked out here instead of being written down.
  const std::string drive = MountPointOf(BookFileFolder());
  EXPECT_EQ(opened_,
            (std::vector<std::string>{drive + "/BOOKS/A.PDF", "/README.TXT",
                                      (docs / "a.txt").string(), "HTTPS://EXAMPLE.COM/PAGE"}));
}

// The search and contents panels take each other's place: the find command must leave the contents
// hidden, and the contents command must hide the search panel opened just before. The order of the
// clicks matters for that second check.
TEST_F(CommandLinks, CommandsActAsTheirButtons) {
  auto window = Open(Book({{"find", "#DO#FIND#"}, {"toc", "#do#toc1#"}, {"print", "#DO#PRIN#"}}));
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(ClickElement(*window, "find"));
  ASSERT_TRUE(WaitUntil([&] { return !window->SearchPanel->isHidden(); }));
  EXPECT_TRUE(window->TocPanel->isHidden());
  EXPECT_FALSE(window->Panel2->isHidden());

  ASSERT_TRUE(ClickElement(*window, "toc"));
  ASSERT_TRUE(WaitUntil([&] { return !window->TocPanel->isHidden(); }));
  EXPECT_TRUE(window->SearchPanel->isHidden());

  // Must exist before the click, because the print command opens a modal window that nothing else
  // in the test would close.
  ModalCloser closer;
  ASSERT_TRUE(ClickElement(*window, "print"));
  ASSERT_TRUE(WaitUntil([&] { return !closer.captions.empty(); }));
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/1.HTM");
}

TEST_F(CommandLinks, ExitRunsTheClosingPath) {
  auto window = Open(Book({{"exit", "#DO#EXIT#"}}));
  ASSERT_TRUE(WaitForPage(*window));
  // Created before the click so that the signal cannot be missed.
  QSignalSpy closed(window.get(), &TBB1::Closed);
  ASSERT_TRUE(ClickElement(*window, "exit"));
  ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
  EXPECT_FALSE(window->isVisible());
  // The key is built from the title and number that Book() writes. The stored address has no
  // "#DO#EXIT#", so the reader comes back to the page and not to the command that closed it.
  EXPECT_EQ(ReadUserString(BookmarkKeyPath("Link book", "L1"), "bookmark"),
            QStringLiteral("http://ebook/1.HTM"));
}

TEST_F(CommandLinks, NavigationsTheWindowAndItsPagesMakeRunTheirCommand) {
  auto window = Open(Book({}));
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  // The address names no page, only the book's root and a command. The command still runs, and the
  // check at the end shows that the window stays on 1.HTM.
  window->OpenPageURL("http://ebook/#DO#SHOW#FROM%20THE%20WINDOW");
  ASSERT_TRUE(WaitUntil([] { return RecordedMessages().size() == 1; }));
  EXPECT_EQ(RecordedMessages()[0].text, "FROM THE WINDOW");
  RunScript(window->webbrowser1->page(), "location.href = '2.HTM#DO#SHOW#FROM%20A%20SCRIPT'");
  ASSERT_TRUE(WaitUntil([] { return RecordedMessages().size() == 2; }));
  EXPECT_EQ(RecordedMessages()[1].text, "FROM A SCRIPT");
  // Leaves time for a page change that should not happen; checked at once, the address could still
  // be the old one.
  Pump(300);
  EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/1.HTM");
  EXPECT_EQ(PageMark(*window), "links");
}

// A page outside the book, with the command links an unfriendly page might carry.
QString OutsidePage() {
  // Written to a folder of its own under the temporary folder, not among the book's pages. The
  // returned file address serves both as a page to open and as the source of a frame.
  const fs::path page = fs::path(TestTempFolder()) / "outside" / "outside.htm";
  fs::create_directories(page.parent_path());
  std::ofstream(page) << "<html><body style=\"margin:0\"><p id=\"t\">outside</p>"
                         "<a id=\"show\" style=\"display:block;height:30px\" "
                         "href=\"#DO#SHOW#FROM%20OUTSIDE\">show</a>"
                         "<a id=\"open\" style=\"display:block;height:30px\" "
                         "href=\"#DO#OPEN#/bin/sh\">open</a></body></html>";
  return QUrl::fromLocalFile(QString::fromStdString(page.string())).toString();
}

// Tries a clicked message link, a clicked open link and a navigation by script, since each could
// reach the command code by a different way.
TEST_F(CommandLinks, PageOutsideTheBookRunsNothing) {
  auto window = Open(Book({}));
  ASSERT_TRUE(WaitForPage(*window));
  const QString outside = OutsidePage();
  window->OpenPageURL(TextBytes(outside));
  ASSERT_TRUE(WaitForAddress(*window, outside));
  ClearRecordedMessages();
  ASSERT_TRUE(ClickElement(*window, "show"));
  ASSERT_TRUE(ClickElement(*window, "open"));
  RunScript(window->webbrowser1->page(), "location.href = 'other.htm#DO#SHOW#SCRIPTED'");
  // Nothing is expected to happen, so there is no event to wait for, and only a fixed time can
  // show it.
  Pump(500);
  EXPECT_TRUE(RecordedMessages().empty());
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(window->webbrowser1->LocationURL(), outside);
}

TEST_F(CommandLinks, FrameOutsideTheBookRunsNothingInABookPage) {
  const QString outside = OutsidePage();
  const std::string frame = "<iframe id=\"f\" src=\"" + outside.toStdString() +
                            "\" style=\"width:300px;height:100px;border:0\"></iframe>";
  auto window = Open(Book({}, '1', frame));
  ASSERT_TRUE(WaitForPage(*window));
  Pump(1000);  // the frame's document reports itself
  ClearRecordedMessages();
  // The frame is 300 by 100, so taking (150, 50) from its centre gives its top left corner. The
  // offsets below must change if the frame's style does.
  const QPoint frame_place = ElementCentre(*window, "f");
  ASSERT_GE(frame_place.x(), 0);
  // The frame's first link lies at its top left.
  QTest::mouseClick(PageInput(*window), Qt::LeftButton, {},
                    frame_place - QPoint(150, 50) + QPoint(20, 15));
  // A page holding a frame from outside cannot tell who made its navigations: the frame may
  // navigate it, so not even its own links run a command.
  RunScript(window->webbrowser1->page(), "location.href = '2.HTM#DO#SHOW#FRAMED'");
  // Here the sentinel is expected to stay silent as well, so MessagesUpToTheSentinel cannot be
  // used: it would wait for a message that never comes.
  ASSERT_TRUE(ClickElement(*window, "sentinel"));
  Pump(1000);
  // The text after the check is evaluated only when the check fails, and then the list has a first
  // entry.
  EXPECT_TRUE(RecordedMessages().empty()) << RecordedMessages()[0].text.toStdString();
  EXPECT_TRUE(opened_.empty());
}

TEST_F(CommandLinks, LinkInAFrameOfTheBookRuns) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Link book"})
      .Add("1.HTM",
           "<html><body style=\"margin:0\"><iframe id=\"f\" src=\"2.HTM\" "
           "style=\"width:300px;height:100px;border:0;display:block\"></iframe></body></html>")
      .Add("2.HTM",
           "<html><body style=\"margin:0\"><a style=\"display:block;height:40px\" "
           "href=\"#DO#SHOW#IN%20A%20FRAME\">frame link</a></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  // The click below goes to a bare position and cannot wait for an element, so the frame gets time
  // to load first. With no margins, the point (20, 15) falls inside the frame's 40 pixel high
  // link.
  Pump(500);
  ClearRecordedMessages();
  QTest::mouseClick(PageInput(*window), Qt::LeftButton, {}, QPoint(20, 15));
  ASSERT_TRUE(WaitUntil([] { return !RecordedMessages().empty(); }));
  EXPECT_EQ(RecordedMessages()[0].text, "IN A FRAME");
  EXPECT_EQ(RecordedMessages()[0].caption, "Link book");
  // All of the page is the book's: its own navigations run their command too.
  RunScript(window->webbrowser1->page(), "location.href = '2.HTM#DO#SHOW#SCRIPTED'");
  ASSERT_TRUE(WaitUntil([] { return RecordedMessages().size() == 2; }));
  EXPECT_EQ(RecordedMessages()[1].text, "SCRIPTED");
}

// The parameter is the whole DATA string, so that its length can be varied as well as the
// character at position 11.
class ContextMenu : public WindowTest, public testing::WithParamInterface<std::string> {};

TEST_P(ContextMenu, ShownUnlessPosition11IsOne) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + GetParam(), "home=1.HTM"})
      .Add("1.HTM", "<html><body><p id=\"t\" style=\"height:200px\">page</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_TRUE(ClickElement(*window, "t", Qt::RightButton));
  const auto menu_shown = [] {
    // An open menu is a top-level window of its own, not a child of the browser, so it is looked
    // for among all of them by object name.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "BrowserContextMenu" && widget->isVisible()) return true;
    }
    return false;
  };
  // Positions count from 1, so position 11 is index 10. Only '1' there turns the menu off: '0',
  // '2' and a string of ten characters all leave it on. The length is tested first so that a short
  // string is never indexed past its end.
  const bool expected = GetParam().size() < 11 || GetParam()[10] != '1';
  // A menu that should come may take up to 15 seconds, and the wait ends as soon as it appears.
  // One that should not come costs the full second.
  EXPECT_EQ(WaitUntil(menu_shown, expected ? 15000 : 1000), expected);
}

INSTANTIATE_TEST_SUITE_P(Data, ContextMenu,
                         testing::Values(Data({{11, '1'}}), Data({{11, '0'}}), Data({{11, '2'}}),
                                         std::string("0000000000")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Has to return before the line below reads index 10, which this string
                           // does not have.
                           if (info.param.size() < 11) return std::string("ShorterThan11");
                           return std::string("Position11Is") + info.param[10];
                         });

class BrowserPolicy : public WindowTest {};

// The plain B goes last as a marker: once "b,up:b" is in the list, any earlier key that got
// through would stand before it and the comparison would fail. A press of Ctrl alone would be
// listed as "Control"; the keyup listener takes only names of one character.
TEST_F(BrowserPolicy, KeysWithCtrlNeverReachThePage) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM",
           "<html><body><p id=\"t\">keys</p><script>var keys = [];"
           "addEventListener('keydown', function (e) { keys.push(e.key); });"
           "addEventListener('keyup', function (e) {"
           "  if (e.key.length == 1) keys.push('up:' + e.key); });"
           "</script></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->UIActivateDocument();
  QWidget* input = PageInput(*window);
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
  QTest::keyPress(input, Qt::Key_Control, Qt::ControlModifier);
  QTest::keyRelease(input, Qt::Key_Control, Qt::NoModifier);
  QTest::keyClick(input, Qt::Key_B);
  ASSERT_TRUE(WaitUntil([&] { return Script(*window, "keys.join(',')") == "b,up:b"; }, 5000))
      << Script(*window, "keys.join(',')").toStdString();
}

TEST_F(BrowserPolicy, ScriptDialogsCarryTheApplicationsTitle) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Dialog book"})
      .Add("1.HTM", "<html><body><p id=\"t\">dialogs</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  // The prompt's default is 'x', so getting "typed" back proves that the answer came from the
  // dialog's field.
  ModalCloser closer([](QWidget& modal) {
    if (auto* input = qobject_cast<QInputDialog*>(&modal)) input->setTextValue("typed");
    return true;
  });
  RunScript(window->webbrowser1->page(), "alert('hello')");
  EXPECT_EQ(Script(*window, "String(confirm('sure?'))"), "true");
  EXPECT_EQ(Script(*window, "prompt('name?', 'x')"), "typed");
  EXPECT_EQ(closer.captions, (std::vector<QString>{"Dialog book", "Dialog book", "Dialog book"}));
}

// A page that shows message after message never keeps the reader from the window: the second box
// offers to stop them, and once ticked the page shows none until another page opens.
TEST_F(BrowserPolicy, APageThatShowsMessageAfterMessageCanBeStopped) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cInfo]", "title=Loud book"})
      .Add("1.HTM",
           "<html><body><p id=\"t\">loud</p><script>var shows = 0;"
           "function again() { if (shows++ < 20) { location.href = '#DO#SHOW#again' + shows;"
           "  setTimeout(again, 30); } else { document.title = 'done'; } }</script></body></html>")
      .Add("2.HTM", "<html><body><p id=\"t\">two</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  // Real boxes are needed here, because recorded messages offer no check box to tick. The mode
  // outlives the test body, so it is set back at the end.
  SetMessageBoxMode(MessageBoxMode::kShow);
  int offered = 0;
  // Counts only boxes that have the check box. Two boxes with one offer therefore means that the
  // first came without it.
  const auto tick_stop = [&](QWidget& modal) {
    QCheckBox* stop = modal.findChild<QCheckBox*>();
    if (stop) {
      EXPECT_EQ(stop->text(), kStopPageMessagesText);
      ++offered;
      stop->setChecked(true);
    }
    return true;
  };
  struct Case {
    const char* what;
    const char* script;
    // Each script asks 20 times and only two boxes appear. Both confirms are accepted and the
    // other 18 count as no, giving "2". The first two prompts return their default and the third
    // null, which join writes as nothing, giving "x,x,".
    const char* result;  // once stopped, what the page's questions are answered
  } cases[] = {
      {"alerts", "for (var i = 0; i < 20; i++) alert('again ' + i); 'done'", "done"},
      {"confirms", "var yes = 0; for (var i = 0; i < 20; i++) if (confirm('sure?')) yes++; String(yes)",
       "2"},
      {"prompts", "var got = []; for (var i = 0; i < 20; i++) got.push(prompt('name?', 'x'));"
       "got.slice(0, 3).join(',')", "x,x,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stop lasts until another page opens, so going to 2.HTM and back lets each case start
    // with its boxes allowed again.
    window->OpenPageURL("http://ebook/2.HTM");
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.HTM"));
    window->OpenPageURL("http://ebook/1.HTM");
    ASSERT_TRUE(WaitForAddress(*window, "http://ebook/1.HTM"));
    offered = 0;
    ModalCloser closer(tick_stop);
    EXPECT_EQ(Script(*window, c.script), c.result);
    EXPECT_EQ(closer.captions.size(), 2u);
    EXPECT_EQ(offered, 1);
  }
  // The boxes a page's command links ask for, the same.
  window->OpenPageURL("http://ebook/2.HTM");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/2.HTM"));
  window->OpenPageURL("http://ebook/1.HTM");
  ASSERT_TRUE(WaitForAddress(*window, "http://ebook/1.HTM"));
  {
    offered = 0;
    ModalCloser closer(tick_stop);
    RunScript(window->webbrowser1->page(), "again()");
    // The title changes only on the call after the twentieth message was asked for, so by then no
    // further box can come and the count of two is final.
    EXPECT_TRUE(WaitUntil([&] { return Script(*window, "document.title") == "done"; }));
    EXPECT_EQ(closer.captions, (std::vector<QString>{"Loud book", "Loud book"}));
    EXPECT_EQ(offered, 1);
  }
  SetMessageBoxMode(MessageBoxMode::kRecord);
}

TEST_F(BrowserPolicy, UserAgentNamesEDevoAndNothingIsCached) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"});
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_NE(Script(*window, "navigator.userAgent").indexOf("eDevo"), -1);
  EXPECT_EQ(window->webbrowser1->page()->profile()->httpCacheType(), QWebEngineProfile::NoCache);
}

}  // namespace
}  // namespace ebook
