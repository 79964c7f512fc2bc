// Links and scripts that ask for a new window ("_blank", window.open): the viewer has one window,
// so the address opens as a link of the page would, in both page deliveries, with the desktop's
// opener recorded instead of run.
#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineHistory>

#include "page_input.h"
#include "platform/shell_open.h"
#include "window_fixture.h"

namespace ebook {
namespace {

// A web server outside the book on the loopback that answers every request with one page.
class OutsideServer : public QObject {
 public:
  explicit OutsideServer(QByteArray page) : page_(std::move(page)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          socket->readAll();
          ++served_;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        QByteArray::number(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  int served() const { return served_; }
  std::string Address() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/frame.html";
  }

 private:
  QTcpServer server_;
  QByteArray page_;
  int served_ = 0;
};

// The outside frame's whole area is a button that asks for a window on a command address.
constexpr char kOutsideFrame[] =
    "<html><body style=\"margin:0\"><button id=\"b\" style=\"width:100%;height:100px\" "
    "onclick=\"window.open('http://ebook/2.HTM#DO#OPEN#/from/frame')\">x</button></body></html>";

class NewWindows : public WindowTest, public testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RecordShellOpens(&opened_);
  }
  void TearDown() override { RecordShellOpens(nullptr); }

  // Shaped like a generated manual: "Run" buttons open the playground in a new window, links to
  // other pages of the book carry target="_blank", and one page opens a popup as it loads.
  TestBook Book(const std::string& first_page_extra = "") const {
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, GetParam()}}), "home=1.HTM", "[cInfo]",
                   "title=New windows"})
        .Add("1.HTM",
             "<html><head><style>a,button,iframe{display:block;height:24px;width:300px;"
             "margin:0;border:0}body{margin:0}</style></head><body><p id=\"t\">page one</p>"
             "<a id=\"book-page\" href=\"2.htm#two\" target=\"_blank\">two</a>"
             "<a id=\"outside\" href=\"https://play.example.org/?code=fn_main&amp;edition=2021\" "
             "target=\"_blank\">Run</a>"
             "<button id=\"script-page\" onclick=\"window.open('sub/3.htm')\">three</button>"
             "<button id=\"script-outside\" "
             "onclick=\"window.open('https://play.example.org/run', 'play')\">Run</button>"
             "<button id=\"script-command\" onclick=\"window.open('#DO#SHOW#FROM A SCRIPT')\">"
             "x</button>"
             "<button id=\"script-code\" onclick=\"window.open('javascript:document."
             "getElementById(\\'t\\').textContent=\\'changed\\'')\">x</button>" +
                 first_page_extra + "</body></html>")
        .Add("2.HTM", "<html><body><p id=\"t\">page two</p></body></html>")
        .Add("SUB/3.HTM", "<html><body><p id=\"t\">page three</p></body></html>")
        .Add("POPUP.HTM",
             "<html><body><p id=\"t\">popup page</p><script>"
             "window.open('https://ads.example.org/');"
             "setTimeout(function () { window.open('2.htm'); }, 10);"
             "</script></body></html>");
    return book;
  }

  bool ShowsPage(TBB1& window, const QString& mark) {
    return WaitUntil([&] { return !window.webbrowser1->Busy() && PageMark(window) == mark; });
  }

  std::vector<std::string> opened_;
};

TEST_P(NewWindows, OpenAsALinkOfThePageWould) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  struct Case {
    const char* element;
    const char* page;    // the page on screen after the click
    const char* opened;  // what the desktop was asked to open, or nullptr
  } cases[] = {
      {"book-page", "page two", nullptr},
      {"outside", "page one", "https://play.example.org/?code=fn_main&edition=2021"},
      {"script-page", "page three", nullptr},
      {"script-outside", "page one", "https://play.example.org/run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    opened_.clear();
    ASSERT_TRUE(ShowsPage(*window, "page one"));
    ASSERT_TRUE(ClickElement(*window, c.element));
    if (c.opened != nullptr) {
      ASSERT_TRUE(WaitUntil([&] { return !opened_.empty(); }));
      EXPECT_EQ(opened_, std::vector<std::string>{c.opened});
      Pump(200);
    }
    EXPECT_TRUE(ShowsPage(*window, c.page)) << PageMark(*window).toStdString();
    EXPECT_EQ(window->webbrowser1->view()->window(), window.get());
    if (std::string(c.page) != "page one") {
      // A page of the book, as a link opens it: in this window, with a step back.
      EXPECT_TRUE(window->webbrowser1->LocationURL().contains(
          c.element == std::string("book-page") ? "2.htm#two" : "sub/3.htm", Qt::CaseInsensitive))
          << window->webbrowser1->LocationURL().toStdString();
      EXPECT_TRUE(window->webbrowser1->page()->history()->canGoBack());
      window->webbrowser1->GoBack();
    }
  }
  EXPECT_EQ(QApplication::topLevelWidgets().count(window.get()), 1);
}

// A command address asked for as a window runs nothing, from the book's page or from a frame of
// another site in it (served pages only: a file of the extracted folder may not hold one); nor
// does a script address run in the page.
TEST_P(NewWindows, CommandAndScriptAddressesRunNothing) {
  const bool served = GetParam() == '0';
  OutsideServer server(kOutsideFrame);
  auto window = Open(Book(served ? "<iframe id=\"frame\" style=\"height:100px\" src=\"" +
                                       server.Address() + "\"></iframe>"
                                 : ""));
  ASSERT_TRUE(WaitForPage(*window));
  if (served) {
    ASSERT_TRUE(WaitUntil([&] { return server.served() > 0; }));
    Pump(500);
  }
  std::vector<const char*> elements{"script-command", "script-code"};
  if (served) elements.push_back("frame");
  for (const char* element : elements) {
    SCOPED_TRACE(element);
    ASSERT_TRUE(ClickElement(*window, element));
    Pump(500);
    EXPECT_TRUE(ShowsPage(*window, "page one"));
    EXPECT_TRUE(RecordedMessages().empty());
    EXPECT_TRUE(opened_.empty()) << opened_.front();
  }
}

// Without a click of the reader a page's script opens no window, neither out nor in the book.
TEST_P(NewWindows, APopupWithoutAClickIsRefused) {
  auto window = Open(Book());
  ASSERT_TRUE(WaitForPage(*window));
  window->OpenPageURL(window->BaseURL + "popup.htm");
  ASSERT_TRUE(ShowsPage(*window, "popup page"));
  Pump(500);
  EXPECT_EQ(PageMark(*window), "popup page");
  EXPECT_TRUE(opened_.empty()) << opened_.front();
}

INSTANTIATE_TEST_SUITE_P(Delivery, NewWindows, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

}  // namespace
}  // namespace ebook
