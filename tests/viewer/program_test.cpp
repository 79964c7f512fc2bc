// The ebook program itself, started as a book: its exit codes, the picture of its window, and the
// quit that a replacing copy asks for before its window has come up.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QColor>
#include <QImage>
#include <QProcess>

#include "os/os_files.h"
#include "platform/user_store.h"
#include "units/zlib_inflate.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

class Program : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(TestTempFolder()) /
        ("program-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The viewer with `book`'s archive appended, as the builder makes it.
  fs::path WriteBook(const TestBook& book, const std::string& name) {
    const fs::path path = folder_ / name;
    EXPECT_TRUE(book.WriteProgram(EBOOK_VIEWER_PATH, path.string()));
    chmod(path.c_str(), 0755);
    return path;
  }

  struct Run {
    int exit_code = -1;
    QString errors;
  };
  Run Start(const fs::path& program, const QStringList& arguments, const QString& picture = {},
            bool probe = false) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!picture.isEmpty()) environment.insert("EBOOK_SCREENSHOT", picture);
    if (probe) environment.insert("EBOOK_STARTUP_PROBE", "1");
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program;
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
  }

  static TestBook Book() {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm", "[cEve]", "width=400",
                   "height=300", "[cInfo]", "title=Program book"});
    return book;
  }

  fs::path folder_;
};

TEST_F(Program, PicturesItsWindowOnceTheFirstPageHasLoadedAndEndsWithZero) {
  const fs::path book = WriteBook(Book(), "book");
  const QString picture = QString::fromStdString((folder_ / "window.png").string());
  const Run run = Start(book, {}, picture);
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  QImage image(picture);
  ASSERT_FALSE(image.isNull()) << run.errors.toStdString();
  EXPECT_EQ(image.size(), QSize(400, 300));
}

// The first-page probe tells a page from an error page in its place, and ends with 1 for one.
TEST_F(Program, StartupProbeReportsAnErrorPageAsAFailure) {
  struct Case {
    const char* what;
    char delivery;
    const char* home;
    const char* bookmark;  // stored before the start, or nullptr
    int exit_code;
    const char* told;
  } cases[] = {
      {"a page, served", '0', "2.htm", nullptr, 0, "first page complete after "},
      {"a page, extracted", '1', "2.htm", nullptr, 0, "first page complete after "},
      {"not in the book, served", '0', "missing.htm", nullptr, 1,
       "the first page is the viewer's page for a page the book does not hold"},
      {"not in the book, extracted", '1', "missing.htm", nullptr, 1,
       "the first page is the viewer's page for a page the book does not hold"},
      {"a file that is gone", '1', "2.htm", "file:///gone-folder/2.HTM", 1,
       "the first page is the engine's error page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data({{18, c.delivery}}), std::string("home=") + c.home,
                   "[cEve]", "bookmark=1", "width=400", "height=300", "[cInfo]",
                   "title=Probed book"});
    fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo");
    if (c.bookmark) {
      ASSERT_TRUE(WriteUserString(BookmarkKeyPath("Probed book", ""), "bookmark", c.bookmark));
    }
    const Run run = Start(WriteBook(book, "probed"), {}, {}, true);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(c.told)) << run.errors.toStdString();
    EXPECT_EQ(run.errors.contains("first page failed after "), c.exit_code != 0)
        << run.errors.toStdString();
  }
}

TEST_F(Program, ErrorInTheMainBodyEndsWithAReportAndNonZero) {
  TestBook broken = PagesBook();
  broken.AddCorrupt("XSEI.KUVE");
  const Run run = Start(WriteBook(broken, "broken"), {});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.errors.contains("ebook: ")) << run.errors.toStdString();
}

// The splash in a fresh process, as a reader starts the book: its timer may fire in any event
// handling before the message loop (showing the splash, an error box of its own, the window's
// creation), and the splash must outlive all of them.
struct SplashStart {
  const char* name;
  const char* seconds;
  bool bitmap;  // a BMP picture, or a PNG that the splash refuses with an error box
};

void PrintTo(const SplashStart& start, std::ostream* out) {
  *out << start.name;
}

class ProgramSplash : public Program, public testing::WithParamInterface<SplashStart> {};

TEST_P(ProgramSplash, StartsAndEndsWithZero) {
  TestBook book = Book();
  book.Add("XSEI.KUVE", GetParam().seconds)
      .Add("XSE0.KUVE", GetParam().bitmap ? BmpPicture(40, 20) : PngPicture());
  const QString picture = QString::fromStdString((folder_ / "window.png").string());
  const Run run = Start(WriteBook(book, "book"), {}, picture);
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  EXPECT_FALSE(QImage(picture).isNull()) << run.errors.toStdString();
  if (!GetParam().bitmap) {
    EXPECT_TRUE(run.errors.contains("Bitmap image is not valid")) << run.errors.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Splash, ProgramSplash,
                         testing::Values(SplashStart{"ZeroSecondsBitmap", "0", true},
                                         SplashStart{"ZeroSecondsNoBitmap", "0", false},
                                         SplashStart{"OneSecondBitmap", "1", true},
                                         SplashStart{"OneSecondNoBitmap", "1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The copy named temp0a0.exe puts its image in place of the old copy, starts it with "deltemp"
// and ends through the posted quit; the restarted copy removes temp0a0.exe, shows its first page
// and closes (the picture variable is passed on to it).
TEST_F(Program, ReplacingCopyQuitsAndTheRestartedCopyCleansUp) {
  const fs::path old_copy = folder_ / "installed-book";
  std::ofstream(old_copy) << "the old copy";
  const fs::path replacer = WriteBook(Book(), "temp0a0.exe");
  const QString picture = QString::fromStdString((folder_ / "restarted.png").string());
  const Run run = Start(replacer, {QString::fromStdString(old_copy.string())}, picture);
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  Bytes replaced, image;
  ASSERT_TRUE(ReadWholeFile(old_copy.string(), replaced));
  ASSERT_TRUE(ReadWholeFile(replacer.string(), image) || !fs::exists(replacer));
  EXPECT_GT(replaced.size(), 1000u);
  EXPECT_TRUE(
      WaitUntil([&] { return !fs::exists(replacer) && fs::exists(picture.toStdString()); }, 30000));
  // The restarted copy ends by itself after its picture.
  Pump(3000);
}

// An extracted book with a corrupt page stored first: the pages after it are shown all the same,
// the reader is told once which page was left out, and the page folder is gone at every end.
class ProgramExtraction : public Program {
 protected:
  static TestBook ExtractedBook() {
    TestBook book;
    book.AddCorrupt("0BROKEN.HTM")
        .Add("1.HTM", "<html><body style=\"background: rgb(0, 160, 0)\"><p>one</p></body></html>")
        .Settings({"[cSettings]", "DATA=" + Data({{18, '1'}}), "home=1.htm", "[cEve]", "width=400",
                   "height=300", "[cInfo]", "title=Extracted book"});
    return book;
  }
  static constexpr char kToldOfBrokenPage[] =
      "Extracted book: 1 page of this book could not be extracted and cannot be shown:\n"
      "0BROKEN.HTM: its data cannot be inflated (data error)";
};

TEST_F(ProgramExtraction, ShowsThePagesLeftAndRemovesTheFolderOnClosing) {
  const QString picture = QString::fromStdString((folder_ / "window.png").string());
  const Run run = Start(WriteBook(ExtractedBook(), "book"), {}, picture);
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  EXPECT_EQ(run.errors.count(kToldOfBrokenPage), 1) << run.errors.toStdString();
  const QImage image(picture);
  ASSERT_FALSE(image.isNull()) << run.errors.toStdString();
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 160, 0))
      << "page one is not on screen";
  EXPECT_TRUE(PageFoldersInTemp().empty());
}

// A signal while pages are still being written behind the first one: the writers stop before
// the folder goes, so that nothing is made in it while it is removed.
TEST_F(ProgramExtraction, AnEndingSignalWhileThePagesAreWrittenRemovesTheWholeFolder) {
  TestBook book;
  book.Add("1.HTM", "<html><body><p>one</p></body></html>");
  const Bytes bomb = ZeroBomb(2 * kMaxRecordContent);
  for (int i = 0; i < 3; ++i) book.AddRaw("SLOW" + std::to_string(i) + ".HTM", bomb);
  for (int i = 0; i < 3000; ++i)
    book.Add("P" + std::to_string(i % 40) + "/" + std::to_string(i) + ".HTM", "<p>page</p>");
  book.Settings({"[cSettings]", "DATA=" + Data({{18, '1'}}), "home=1.htm", "[cInfo]",
                 "title=Extracted book"});
  const fs::path path = WriteBook(book, "book");
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // The probe ends the run only once every page is written: the signal comes first.
  environment.insert("EBOOK_STARTUP_PROBE", "1");
  process.setProcessEnvironment(environment);
  process.setChildProcessModifier([] { ::signal(SIGTERM, SIG_DFL); });
  process.start(QString::fromStdString(path.string()), {});
  QString errors;
  const bool shown = WaitUntil(
      [&] {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        return errors.contains("first page complete");
      },
      30000);
  ASSERT_TRUE(shown) << errors.toStdString();
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  EXPECT_TRUE(process.waitForFinished(30000));
  errors += QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << errors.toStdString();
  EXPECT_FALSE(errors.contains("could not be extracted")) << "the signal came after the end";
  EXPECT_TRUE(PageFoldersInTemp().empty()) << errors.toStdString();
}

TEST_F(ProgramExtraction, AnEndingSignalRemovesTheFolderAndEndsTheProgram) {
  const fs::path book = WriteBook(ExtractedBook(), "book");
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    // Whoever runs the tests may have had these ignored (a background job, nohup).
    process.setChildProcessModifier([] {
      for (const int ending : {SIGTERM, SIGINT, SIGHUP}) ::signal(ending, SIG_DFL);
    });
    process.start(QString::fromStdString(book.string()), {});
    QString errors;
    // The reader is told of the broken page once the extraction is over and the first page shown.
    const bool told = WaitUntil(
        [&] {
          errors += QString::fromLocal8Bit(process.readAllStandardError());
          return errors.contains(kToldOfBrokenPage);
        },
        30000);
    EXPECT_TRUE(told) << number << ": " << errors.toStdString();
    EXPECT_EQ(PageFoldersInTemp().size(), 1u) << number;
    ::kill(static_cast<pid_t>(process.processId()), number);
    EXPECT_TRUE(process.waitForFinished(30000)) << number;
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << number << ": not ended by the signal";
    EXPECT_TRUE(PageFoldersInTemp().empty()) << number << ": " << errors.toStdString();
  }
}

// A viewer that is killed outright leaves its folder; the next start of an extracting book removes
// it, but never the folder of a viewer that still runs.
TEST_F(ProgramExtraction, AStartRemovesTheFolderOfAKilledRunButNotOneInUse) {
  const fs::path book = WriteBook(ExtractedBook(), "book");
  struct Viewer {
    QProcess process;
    QString errors;
  };
  // Started, and its first page shown (the reader is told of the broken page after it).
  const auto start = [&](Viewer& viewer, const QString& picture) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!picture.isEmpty()) environment.insert("EBOOK_SCREENSHOT", picture);
    viewer.process.setProcessEnvironment(environment);
    viewer.process.setChildProcessModifier([] { ::signal(SIGTERM, SIG_DFL); });
    viewer.process.start(QString::fromStdString(book.string()), {});
    return WaitUntil(
        [&] {
          viewer.errors += QString::fromLocal8Bit(viewer.process.readAllStandardError());
          return viewer.errors.contains(kToldOfBrokenPage);
        },
        30000);
  };

  Viewer killed;
  ASSERT_TRUE(start(killed, {})) << killed.errors.toStdString();
  const std::vector<std::string> left = PageFoldersInTemp();
  ASSERT_EQ(left.size(), 1u);
  ::kill(static_cast<pid_t>(killed.process.processId()), SIGKILL);
  ASSERT_TRUE(killed.process.waitForFinished(30000));
  EXPECT_TRUE(fs::exists(left[0])) << "a killed viewer cannot remove its folder";

  Viewer running;
  ASSERT_TRUE(start(running, {})) << running.errors.toStdString();
  EXPECT_FALSE(fs::exists(left[0])) << "the folder of the killed run is still there";
  const std::vector<std::string> in_use = PageFoldersInTemp();
  ASSERT_EQ(in_use.size(), 1u);

  // A third start, while the second runs, leaves the second's folder alone and removes its own
  // when it closes (after its picture).
  const QString picture = QString::fromStdString((folder_ / "third.png").string());
  Viewer third;
  EXPECT_TRUE(start(third, picture)) << third.errors.toStdString();
  EXPECT_TRUE(third.process.waitForFinished(30000));
  EXPECT_EQ(third.process.exitCode(), 0) << third.errors.toStdString();
  EXPECT_EQ(PageFoldersInTemp(), in_use);

  ::kill(static_cast<pid_t>(running.process.processId()), SIGTERM);
  EXPECT_TRUE(running.process.waitForFinished(30000));
  EXPECT_TRUE(PageFoldersInTemp().empty()) << running.errors.toStdString();
}

}  // namespace
}  // namespace ebook
