// Whether a command link runs, by where its address came from: every way an address can reach the
// browser (a click, a page's script, a redirect, the history, the bookmark, the command line), in
// both page deliveries, with the desktop's opener recorded instead of run.
#include <filesystem>
#include <fstream>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineHistory>

#include "page_input.h"
#include "platform/shell_open.h"
#include "platform/user_store.h"
#include "viewer/qt_text.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

// A web server outside the book on the loopback: "/redirect?<address>" answers with a redirect to
// the address (percent-decoded, so that a link's own address holds no "#"); every other path with
// `page`.
class OutsideServer : public QObject {
 public:
  explicit OutsideServer(std::string page) : page_(std::move(page)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }

 private:
  void Answer(QTcpSocket& socket) {
    const QByteArray request = socket.readAll();
    const QByteArray path = request.mid(4, request.indexOf(' ', 4) - 4);
    QByteArray reply;
    if (path.startsWith("/redirect?")) {
      reply = "HTTP/1.1 302 Found\r\nLocation: " + QByteArray::fromPercentEncoding(path.mid(10)) +
              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
              QByteArray::number(static_cast<qsizetype>(page_.size())) +
              "\r\nConnection: close\r\n\r\n" + QByteArray::fromStdString(page_);
    }
    socket.write(reply);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  std::string page_;
};

// The outside page tries to put a command address into its own history entry.
constexpr char kOutsidePage[] =
    "<html><body><p id=\"t\">outside</p><script>"
    "history.replaceState(null, '', '#DO#OPEN#/outside/replaced');"
    "</script></body></html>";

class CommandOrigins : public WindowTest, public testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RecordShellOpens(&opened_);
  }
  void TearDown() override { RecordShellOpens(nullptr); }

  TestBook Book() const {
    const std::string links =
        "<a id=\"own\" href=\"#DO#OPEN#/own/click\">own</a>"
        "<a id=\"returns-false\" onclick=\"return false\" href=\"#DO#OPEN#/cancelled/1\">x</a>"
        "<a id=\"prevented\" href=\"#DO#OPEN#/cancelled/2\">x</a>"
        "<a id=\"redirect\" href=\"" +
        server_.Address("/redirect?http://ebook/2.HTM%23DO%23OPEN%23/redirect/book") +
        "\">x</a>"
        "<a id=\"redirect-out\" href=\"" +
        server_.Address("/redirect?" + server_.Address("/x%23DO%23OPEN%23/redirect/outside")) +
        "\">x</a>"
        "<a id=\"outside\" href=\"" +
        OutsideAddress() + "\">x</a>";
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, GetParam()}}), "home=1.HTM", "[cEve]",
                   "bookmark=1", "[cInfo]", "title=Origin book", "enumber=O1"})
        .Add("1.HTM",
             "<html><head><style>a{display:block;height:18px;width:300px}body{margin:0}"
             "</style></head><body><p id=\"t\">page one</p>" +
                 links +
                 "<script>document.getElementById('prevented').addEventListener('click',"
                 "function (e) { e.preventDefault(); });</script></body></html>")
        .Add("2.HTM", "<html><body><p id=\"t\">page two</p></body></html>");
    return book;
  }

  static void ShowPageOne(TBB1& window) {
    window.OpenPageURL(window.BaseURL + "1.HTM");
    ASSERT_TRUE(WaitUntil([&] { return !window.webbrowser1->Busy(); }));
    ASSERT_EQ(PageMark(window), "page one");
  }

  // The outside page: on the web server, or (with extraction, whose file pages the engine lets
  // step to the web only on the reader's own click) a file outside the book's folder.
  std::string OutsideAddress() const {
    if (GetParam() != '1') return server_.Address("/outside");
    const std::filesystem::path file = std::filesystem::path(TestTempFolder()) / "outside.htm";
    std::ofstream(file) << kOutsidePage;
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
  }

  // After a moment for anything that would run.
  std::vector<std::string> OpenedAfterAMoment() {
    Pump(800);
    return opened_;
  }

  OutsideServer server_{kOutsidePage};
  std::vector<std::string> opened_;
};

TEST_P(CommandOrigins, BookPagesRunTheirClicksAndScriptsWithoutAHistoryEntry) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  const QString page = window->webbrowser1->LocationURL();
  const int entries = window->webbrowser1->page()->history()->count();
  struct Case {
    const char* script;
    const char* opened;  // nullptr: nothing runs
  } cases[] = {
      {"document.getElementById('own').click()", "/OWN/CLICK"},
      {"location.hash = '#DO#OPEN#/script/hash'", "/SCRIPT/HASH"},
      {"location.href = '#do#open#/script/href'", "/SCRIPT/HREF"},
      {"location.href = '2.HTM#DO#OPEN#/script/other'", "/SCRIPT/OTHER"},
      {"history.pushState(null, '', '#DO#OPEN#/script/push')", "/SCRIPT/PUSH"},
      // Links whose click the page cancels.
      {"document.getElementById('returns-false').click()", nullptr},
      {"document.getElementById('prevented').click()", nullptr},
  };
  for (const Case& c : cases) {
    opened_.clear();
    RunScript(window->webbrowser1->page(), c.script);
    const std::vector<std::string> expected =
        c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(OpenedAfterAMoment(), expected) << c.script;
    EXPECT_EQ(window->webbrowser1->LocationURL(), page) << c.script;
    EXPECT_EQ(window->webbrowser1->page()->history()->count(), entries) << c.script;
  }
  // Nothing of that stuck: Back and Next still step through real pages.
  window->OpenPageURL(window->BaseURL + "2.HTM");
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
  window->webbrowser1->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page one"; }));
  EXPECT_EQ(window->webbrowser1->LocationURL(), page);
}

TEST_P(CommandOrigins, RedirectsAndOutsidePagesRunNothing) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  // A link of a book page to the web opens on the desktop; the window follows such an address
  // only when it loads it itself (the bookmark of an earlier run, say).
  const auto load = [&](const char* link) {
    window->webbrowser1->Navigate(
        Script(*window, QStringLiteral("document.getElementById('%1').href").arg(link)),
        NavigationOrigin::Kind::kHostOutside);
  };
  for (const char* link : {"redirect", "redirect-out"}) {
    ShowPageOne(*window);
    load(link);
    EXPECT_EQ(OpenedAfterAMoment(), std::vector<std::string>{}) << link;
    EXPECT_FALSE(window->webbrowser1->LocationURL().contains("#DO#", Qt::CaseInsensitive)) << link;
  }
  ShowPageOne(*window);
  // The outside page cannot give its history entry a command address, and stepping back and
  // forth through it runs nothing.
  load("outside");
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "outside"; }))
      << PageMark(*window).toStdString() << " " << window->webbrowser1->LocationURL().toStdString();
  Pump(300);
  EXPECT_FALSE(window->webbrowser1->LocationURL().contains("#DO#", Qt::CaseInsensitive));
  window->SpeedButton1Click();  // Back
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page one"; }));
  window->SpeedButton2Click();  // Next
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "outside"; }));
  window->webbrowser1->Refresh();
  EXPECT_EQ(OpenedAfterAMoment(), std::vector<std::string>{});
}

TEST_P(CommandOrigins, TheBookmarkAndTheCommandLineRunNothing) {
  const TestBook book = Book();
  const std::string key = BookmarkKeyPath("Origin book", "O1");
  struct Case {
    const char* bookmark;
    std::vector<std::string> arguments;
  } cases[] = {
      {"http://ebook/1.HTM#DO#OPEN#/bookmark", {}},
      {"#DO#EXIT#", {}},
      {"", {"1.HTM#DO#OPEN#/argument"}},
      {"", {"#DO#OPEN#/argument/alone"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteUserString(key, "bookmark", QString::fromLatin1(c.bookmark)));
    auto window = Open(book, c.arguments);
    ASSERT_TRUE(WaitForPage(*window)) << c.bookmark;
    EXPECT_EQ(OpenedAfterAMoment(), std::vector<std::string>{}) << c.bookmark;
    EXPECT_TRUE(window->isVisible()) << c.bookmark;
    // In the page protocol the page before the command shows; extraction's bookmark names a
    // folder of an earlier run, so only the command line's page is known there.
    if (GetParam() != '1' || !c.arguments.empty()) {
      EXPECT_EQ(PageMark(*window), "page one") << c.bookmark;
    }
  }
}

TEST_P(CommandOrigins, ACommandAddressIsNeverTheBookmark) {
  const std::string key = BookmarkKeyPath("Origin book", "O1");
  ASSERT_TRUE(WriteUserString(key, "bookmark", ""));
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  RunScript(window->webbrowser1->page(), "location.hash = '#DO#OPEN#/before/closing'");
  EXPECT_EQ(OpenedAfterAMoment(), std::vector<std::string>{"/BEFORE/CLOSING"});
  QSignalSpy closed(window.get(), &TBB1::Closed);
  window->close();
  ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(ReadUserString(key, "bookmark"), QString("http://ebook/1.HTM"));
}

INSTANTIATE_TEST_SUITE_P(Delivery, CommandOrigins, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

}  // namespace
}  // namespace ebook
