// The ebook program on a real X server with a real window manager, as a reader runs it: the
// book's width and height are the window's outer size, frame included, the window is centred by
// that size, and a single-border window asked to start maximised fills the screen. The window is
// measured from outside, with the X tools, as the manager has framed it; so are its class and icon.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "os/os_files.h"
#include "platform/user_store.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

constexpr QSize kScreen(1280, 1024);
constexpr QSize kBook(640, 480);
constexpr char kTitle[] = "Frame book";

// Every program started here leads a process group of its own (the engine's helpers join it) and
// dies with this test program, so nothing can outlive the test.
void OwnGroupDyingWithTheTest(QProcess& process) {
  process.setChildProcessModifier([] {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
  });
}

void EndGroup(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  const pid_t group = static_cast<pid_t>(process.processId());
  kill(-group, SIGTERM);
  if (!process.waitForFinished(5000)) {
    kill(-group, SIGKILL);
    process.waitForFinished(5000);
  }
  // The engine's helpers of a program that has ended.
  kill(-group, SIGKILL);
}

// Xvfb on a display it picks itself, and openbox on it.
class Desktop {
 public:
  ~Desktop() {
    EndGroup(manager_);
    EndGroup(server_);
  }

  // Empty when the desktop is up; otherwise why not.
  std::string Start() {
    for (const char* tool : {"Xvfb", "openbox", "xwininfo", "xprop"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    }
    OwnGroupDyingWithTheTest(server_);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0",
                           QStringLiteral("%1x%2x24").arg(kScreen.width()).arg(kScreen.height()),
                           "-nolisten", "tcp"});
    QElapsedTimer waited;
    waited.start();
    while (!server_.canReadLine() && server_.state() != QProcess::NotRunning &&
           waited.elapsed() < 10000)
      server_.waitForReadyRead(200);
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (number.isEmpty()) return "Xvfb did not start";
    display_ = QLatin1Char(':') + number;

    OwnGroupDyingWithTheTest(manager_);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    manager_.setProcessEnvironment(environment);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    manager_.setStandardErrorFile(QProcess::nullDevice());
    manager_.start("openbox", {"--sm-disable"});
    // The manager is up once it names its check window on the root.
    waited.restart();
    while (!Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) {
      if (waited.elapsed() > 10000 || manager_.state() == QProcess::NotRunning)
        return "openbox did not start";
      QThread::msleep(100);
    }
    return {};
  }

  const QString& display() const { return display_; }

  // What an X tool prints, bounded in time.
  QString Tool(const QString& program, QStringList arguments) const {
    QProcess tool;
    arguments.prepend(display_);
    arguments.prepend("-display");
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000)) {
      tool.kill();
      tool.waitForFinished(1000);
      return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
  }

 private:
  QProcess server_;
  QProcess manager_;
  QString display_;
};

// The book's window as the X server and the manager see it.
struct Framed {
  QRect inside;      // the program's own window, in screen coordinates
  QMargins extents;  // the manager's frame around it
  bool maximised = false;
  QSize minimum, maximum;  // the size limits the program asked for, when it did
  QRect outer() const { return inside.marginsAdded(extents); }
  friend bool operator==(const Framed&, const Framed&) = default;
};

std::string Text(const QRect& rect) {
  return QStringLiteral("%1x%2+%3+%4")
      .arg(rect.width())
      .arg(rect.height())
      .arg(rect.x())
      .arg(rect.y())
      .toStdString();
}

int Number(const QString& text, const QString& pattern, int group = 1) {
  const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
  return match.hasMatch() ? match.captured(group).toInt() : -1;
}

// The window once it is on screen and framed; nothing while it is not.
std::optional<Framed> Measure(const Desktop& desktop) {
  const QString info = desktop.Tool("xwininfo", {"-name", kTitle});
  const QRegularExpressionMatch id = QRegularExpression("Window id: (0x[0-9a-f]+)").match(info);
  if (!id.hasMatch() || !info.contains("Map State: IsViewable")) return std::nullopt;
  const QString properties = desktop.Tool(
      "xprop", {"-id", id.captured(1), "_NET_FRAME_EXTENTS", "_NET_WM_STATE", "WM_NORMAL_HINTS"});
  const QRegularExpressionMatch extents =
      QRegularExpression(R"(_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+))")
          .match(properties);
  if (!extents.hasMatch()) return std::nullopt;
  Framed framed;
  framed.inside = QRect(Number(info, R"(Absolute upper-left X:\s+(-?\d+))"),
                        Number(info, R"(Absolute upper-left Y:\s+(-?\d+))"),
                        Number(info, R"(Width: (\d+))"), Number(info, R"(Height: (\d+))"));
  // Left, right, top, bottom.
  framed.extents = QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(),
                            extents.captured(2).toInt(), extents.captured(4).toInt());
  framed.maximised = properties.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                     properties.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
  const QString minimum = R"(program specified minimum size: (\d+) by (\d+))";
  const QString maximum = R"(program specified maximum size: (\d+) by (\d+))";
  framed.minimum = QSize(Number(properties, minimum, 1), Number(properties, minimum, 2));
  framed.maximum = QSize(Number(properties, maximum, 1), Number(properties, maximum, 2));
  return framed;
}

// The window once it has been framed and has kept still for a while, as the reader then sees it.
std::optional<Framed> SettledWindow(const Desktop& desktop, QProcess& program) {
  QElapsedTimer waited;
  waited.start();
  std::optional<Framed> last;
  QElapsedTimer still;
  while (waited.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
    const std::optional<Framed> now = Measure(desktop);
    if (now != last) {
      last = now;
      still.start();
    } else if (last && still.elapsed() >= 1000) {
      return last;
    }
    QThread::msleep(100);
  }
  return std::nullopt;
}

struct FrameCase {
  const char* name;
  char border;     // DATA position 29
  char placement;  // DATA position 30
  bool fixed;
  bool maximised;
};

void PrintTo(const FrameCase& frame, std::ostream* out) {
  *out << frame.name;
}

// A test suite on one desktop of its own, started before its first test.
template <class Base>
class OnDesktop : public Base {
 protected:
  static void SetUpTestSuite() {
    desktop_ = new Desktop;
    why_not_ = desktop_->Start();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  // Starts the book on the desktop with `arguments`; its errors go to the file `errors` (read
  // after the end: a full pipe would stop the program), or nowhere.
  static void StartOnDesktop(QProcess& program, const fs::path& book, const QStringList& arguments,
                             const QString& errors = {}) {
    OwnGroupDyingWithTheTest(program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", desktop_->display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("EBOOK_SCREENSHOT");
    environment.remove("EBOOK_STARTUP_PROBE");
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(errors.isEmpty() ? QProcess::nullDevice() : errors);
    program.start(QString::fromStdString(book.string()), arguments);
  }

  static inline Desktop* desktop_ = nullptr;
  static inline std::string why_not_;
};

class DesktopFrame : public OnDesktop<testing::TestWithParam<FrameCase>> {};

TEST_P(DesktopFrame, OuterSizeIsTheBooksAndThePlacementAsAsked) {
  if (!why_not_.empty()) GTEST_SKIP() << "no desktop to test on: " << why_not_;
  const FrameCase& c = GetParam();
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{29, c.border}, {30, c.placement}}), "home=1.htm",
                 "[cEve]", "width=" + std::to_string(kBook.width()),
                 "height=" + std::to_string(kBook.height()), "[cInfo]",
                 std::string("title=") + kTitle});
  const fs::path path = fs::path(TestTempFolder()) / "frame-book";
  ASSERT_TRUE(book.WriteProgram(EBOOK_VIEWER_PATH, path.string()));

  QProcess program;
  const QString errors = QString::fromStdString((fs::path(TestTempFolder()) / "errors").string());
  StartOnDesktop(program, path, {}, errors);
  ASSERT_TRUE(program.waitForStarted(5000));
  const std::optional<Framed> window = SettledWindow(*desktop_, program);
  EndGroup(program);
  Bytes said;
  ReadWholeFile(errors.toStdString(), said);
  ASSERT_TRUE(window) << "the window never came up framed: " << said;

  const QRect outer = window->outer();
  if (c.maximised) {
    EXPECT_TRUE(window->maximised);
    EXPECT_EQ(outer, QRect(QPoint(0, 0), kScreen)) << "inside " << Text(window->inside);
    return;
  }
  EXPECT_FALSE(window->maximised);
  EXPECT_EQ(outer.size(), kBook) << "outer " << Text(outer) << ", inside " << Text(window->inside);
  const QPoint screen_centre = QRect(QPoint(0, 0), kScreen).center();
  EXPECT_LE((outer.center() - screen_centre).manhattanLength(), 1) << "outer " << Text(outer);
  if (c.fixed) {
    EXPECT_EQ(window->minimum, window->inside.size());
    EXPECT_EQ(window->maximum, window->inside.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Borders, DesktopFrame,
                         testing::Values(FrameCase{"Sizeable", '2', '0', false, false},
                                         FrameCase{"Single", '1', '0', true, false},
                                         FrameCase{"ToolWindow", '3', '0', true, false},
                                         FrameCase{"NoBorder", '0', '0', false, false},
                                         FrameCase{"SingleMaximised", '1', '2', false, true}),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                           return std::string(info.param.name);
                         });

// A book that keeps its bookmark, and with it the window's outer rectangle: what a run stores is
// the rectangle the manager framed, and a stored rectangle comes back as the outer one, brought
// onto the screen.
class DesktopReadingState : public OnDesktop<testing::Test> {};

TEST_F(DesktopReadingState, StoredOuterRectangleIsTheFramedOne) {
  if (!why_not_.empty()) GTEST_SKIP() << "no desktop to test on: " << why_not_;
  TestBook book;
  // Opened as "1.htm?exit", the page ends the book a while after it is framed, as its Exit
  // command would.
  book.Add("1.HTM",
           "<html><body><p>one</p><script>if (location.search == '?exit') "
           "setTimeout(function() { location.hash = '#DO#EXIT#'; }, 4000);</script></body></html>")
      .Settings({"[cSettings]", "DATA=" + Data({{29, '2'}, {30, '0'}}), "home=1.htm", "[cEve]",
                 "bookmark=1", "width=" + std::to_string(kBook.width()),
                 "height=" + std::to_string(kBook.height()), "[cInfo]",
                 std::string("title=") + kTitle});
  const fs::path path = fs::path(TestTempFolder()) / "state-book";
  ASSERT_TRUE(book.WriteProgram(EBOOK_VIEWER_PATH, path.string()));
  const std::string key = BookmarkKeyPath(kTitle, "");

  {
    QProcess program;
    StartOnDesktop(program, path, {"1.htm?exit"});
    ASSERT_TRUE(program.waitForStarted(5000));
    const std::optional<Framed> window = SettledWindow(*desktop_, program);
    ASSERT_TRUE(window) << "the window never came up framed";
    ASSERT_FALSE(window->extents.isNull());
    EXPECT_TRUE(program.waitForFinished(15000));
    EndGroup(program);
    const QRect outer = window->outer();
    EXPECT_EQ(ReadUserString(key, "window"), QStringLiteral("%1 %2 %3 %4 normal")
                                                 .arg(outer.x())
                                                 .arg(outer.y())
                                                 .arg(outer.width())
                                                 .arg(outer.height()));
  }

  // Partly below and left of the screen: moved onto it whole, frame included.
  ASSERT_TRUE(WriteUserString(key, "window", "-200 900 700 500 normal"));
  QProcess program;
  StartOnDesktop(program, path, {"1.htm"});
  ASSERT_TRUE(program.waitForStarted(5000));
  const std::optional<Framed> window = SettledWindow(*desktop_, program);
  EndGroup(program);
  ASSERT_TRUE(window) << "the window never came up framed";
  EXPECT_EQ(window->outer(), QRect(0, kScreen.height() - 500, 700, 500))
      << "outer " << Text(window->outer()) << ", inside " << Text(window->inside);
}

// The window as the desktop knows it: its class is the program's whatever the book's file is
// called, and its icon the book's logo (made square) or, without one, the program's icon. A file
// that is no book gets an error box, not an empty window.
class DesktopIdentity : public OnDesktop<testing::Test> {
 protected:
  // The id of the viewable window called `title`, once there is one.
  static QString WindowCalled(const QString& title, QProcess& program) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
      const QString info = desktop_->Tool("xwininfo", {"-name", title});
      const QRegularExpressionMatch id = QRegularExpression("Window id: (0x[0-9a-f]+)").match(info);
      if (id.hasMatch() && info.contains("Map State: IsViewable")) return id.captured(1);
      QThread::msleep(100);
    }
    return {};
  }
  // WM_CLASS as xprop prints it, and the first icon's size ("" when there is no icon).
  static QString Class(const QString& window) {
    return desktop_->Tool("xprop", {"-id", window, "WM_CLASS"}).trimmed();
  }
  static QString IconSize(const QString& window) {
    const QString said = desktop_->Tool("xprop", {"-id", window, "-notype", "-f", "_NET_WM_ICON",
                                                  "32c", "=$0x$1\n", "_NET_WM_ICON"});
    const QRegularExpressionMatch size =
        QRegularExpression(R"(_NET_WM_ICON=(\d+x\d+))").match(said);
    return size.hasMatch() ? size.captured(1) : QString();
  }
};

TEST_F(DesktopIdentity, ClassIsEbookAndTheIconTheLogoOrTheProgramsOwn) {
  if (!why_not_.empty()) GTEST_SKIP() << "no desktop to test on: " << why_not_;
  const struct {
    const char* what;
    bool logo;
    bool given_to_the_viewer;  // `ebook FILE`, the file without its execute bit
    const char* icon;
  } cases[] = {
      {"a book with a logo", true, false, "40x40"},
      {"a book without a logo", false, false, "256x256"},
      {"a book opened by the viewer", false, true, "256x256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{16, c.logo ? '1' : '0'}}), "home=1.htm",
                   "[cEve]", "width=400", "height=300", "[cInfo]", std::string("title=") + kTitle});
    if (c.logo) book.Add("LOGO.KUVE", BmpPicture(40, 20));
    const fs::path path = fs::path(TestTempFolder()) / "Some Book.book";
    ASSERT_TRUE(book.WriteProgram(EBOOK_VIEWER_PATH, path.string()));
    QProcess program;
    if (c.given_to_the_viewer) {
      ASSERT_EQ(chmod(path.c_str(), 0644), 0);
      StartOnDesktop(program, EBOOK_VIEWER_PATH, {QString::fromStdString(path.string())});
    } else {
      StartOnDesktop(program, path, {});
    }
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString window = WindowCalled(kTitle, program);
    ASSERT_FALSE(window.isEmpty()) << "the window never came up";
    EXPECT_EQ(Class(window), "WM_CLASS(STRING) = \"ebook\", \"ebook\"");
    EXPECT_EQ(IconSize(window), c.icon);
    EndGroup(program);
  }
}

TEST_F(DesktopIdentity, AFileThatIsNoBookGetsAnErrorBox) {
  if (!why_not_.empty()) GTEST_SKIP() << "no desktop to test on: " << why_not_;
  QProcess program;
  const QString errors = QString::fromStdString((fs::path(TestTempFolder()) / "errors").string());
  StartOnDesktop(program, EBOOK_VIEWER_PATH, {"/no/such/book"}, errors);
  ASSERT_TRUE(program.waitForStarted(5000));
  const QString box = WindowCalled("ebook", program);
  EXPECT_FALSE(box.isEmpty()) << "no box came up";
  EXPECT_EQ(program.state(), QProcess::Running) << "the box does not wait for the reader";
  EndGroup(program);
  Bytes said;
  ReadWholeFile(errors.toStdString(), said);
  EXPECT_NE(said.find("ebook: /no/such/book does not exist."), std::string::npos) << said;
}

}  // namespace
}  // namespace ebook
