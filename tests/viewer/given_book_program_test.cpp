// The ebook program with no book of its own, as a reader's installed viewer, given a book file:
// `ebook FILE [first page]`. A book opens as it opens itself (its first page, its bookmark under
// its own key), with or without the execute bit, lean or portable; anything else is refused with
// a clear text and a non-zero exit, and no window.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QColor>
#include <QImage>
#include <QProcess>

#include "os/os_files.h"
#include "platform/user_store.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

constexpr char kTitle[] = "Given book";
constexpr char kNumber[] = "{G1}";
const QColor kPageOne(0, 160, 0);
const QColor kPageTwo(0, 0, 160);

class GivenBookProgram : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(TestTempFolder()) /
        ("given-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder_);
    picture_ = QString::fromStdString((folder_ / "window.png").string());
  }
  void TearDown() override { fs::remove_all(folder_); }

  static TestBook Book() {
    TestBook book;
    book.Add("1.HTM", "<html><body style=\"background: rgb(0, 160, 0)\"><p>one</p></body></html>")
        .Add("2.HTM", "<html><body style=\"background: rgb(0, 0, 160)\"><p>two</p></body></html>")
        .Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm", "[cEve]", "bookmark=1",
                   "width=400", "height=300", "[cInfo]", std::string("title=") + kTitle,
                   std::string("enumber=") + kNumber});
    return book;
  }

  enum class Kind { kLean, kPortable };
  // The book as the builder makes it: a lean one after the viewer, a portable one after the
  // launcher with a runtime section (one that this viewer must never read: it is not a runtime).
  fs::path WriteBook(Kind kind, bool executable, const std::string& name = "my.book") {
    const fs::path path = folder_ / name;
    if (kind == Kind::kLean) {
      EXPECT_TRUE(Book().WriteProgram(EBOOK_VIEWER_PATH, path.string()));
    } else {
      Bytes launcher;
      EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, launcher));
      EXPECT_TRUE(WriteWholeFile(
          path.string(),
          AppendElfSection(launcher, kRuntimeSectionName, "no runtime") + Book().archive()));
    }
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  struct Run {
    int exit_code = -1;
    QString errors;
  };
  // Starts `program` offscreen; the picture of its window, if one comes up, goes to picture_.
  Run Start(const fs::path& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("EBOOK_SCREENSHOT", picture_);
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program;
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
  }
  Run View(const QStringList& arguments) { return Start(EBOOK_VIEWER_PATH, arguments); }
  static QString Arg(const fs::path& path) { return QString::fromStdString(path.string()); }

  // The colour in the middle of the window's picture: which page was on screen.
  QColor PageShown() const {
    const QImage image(picture_);
    if (image.isNull()) return {};
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }
  static std::optional<QString> Bookmark() {
    return ReadUserString(BookmarkKeyPath(kTitle, kNumber), "bookmark");
  }

  fs::path folder_;
  QString picture_;
};

TEST_F(GivenBookProgram, OpensTheBookAsItOpensItself) {
  const struct {
    const char* what;
    Kind kind;
    bool executable;
    QStringList after_file;
    const char* stored_bookmark;  // before the start, or nullptr
    QColor shown;
    const char* bookmark_after;
  } cases[] = {
      {"lean, executable", Kind::kLean, true, {}, nullptr, kPageOne, "http://ebook/1.htm"},
      {"lean, not executable", Kind::kLean, false, {}, nullptr, kPageOne, "http://ebook/1.htm"},
      {"lean, a first page after the file",
       Kind::kLean,
       false,
       {"2.htm"},
       nullptr,
       kPageTwo,
       "http://ebook/2.htm"},
      {"lean, its own bookmark",
       Kind::kLean,
       false,
       {},
       "http://ebook/2.htm",
       kPageTwo,
       "http://ebook/2.htm"},
      {"portable, not executable",
       Kind::kPortable,
       false,
       {},
       nullptr,
       kPageOne,
       "http://ebook/1.htm"},
      {"portable, a first page after the file",
       Kind::kPortable,
       true,
       {"2.htm"},
       nullptr,
       kPageTwo,
       "http://ebook/2.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fs::path(TestConfigFolder()) / "VORPEX eDevo");
    fs::remove(picture_.toStdString());
    if (c.stored_bookmark) {
      ASSERT_TRUE(WriteUserString(BookmarkKeyPath(kTitle, kNumber), "bookmark", c.stored_bookmark));
    }
    const fs::path book = WriteBook(c.kind, c.executable);
    const Run run = View(QStringList{Arg(book)} + c.after_file);
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_EQ(PageShown(), c.shown) << run.errors.toStdString();
    EXPECT_EQ(Bookmark(), QString(c.bookmark_after));
  }
}

TEST_F(GivenBookProgram, RefusesWhatIsNoWholeBookWithAClearTextAndNoWindow) {
  const fs::path lean = WriteBook(Kind::kLean, false);
  Bytes bytes;
  ASSERT_TRUE(ReadWholeFile(lean.string(), bytes));
  const fs::path cut = folder_ / "cut.book";
  ASSERT_TRUE(WriteWholeFile(cut.string(), bytes.substr(0, bytes.size() - 40)));
  const fs::path text = folder_ / "letter.txt";
  std::ofstream(text) << "Dear reader,\n";
  const fs::path gone = folder_ / "gone.book";

  const struct {
    const char* what;
    QStringList arguments;
    std::string told;
  } cases[] = {
      {"no file at all", {}, "This viewer carries no book of its own. Open a book file with it"},
      {"a file with no book", {Arg(text)}, "letter.txt is not a book: it holds no pages of a book"},
      {"a program with no book",
       {EBOOK_VIEWER_PATH},
       "ebook is not a book: it is a program that carries no book"},
      {"a folder", {Arg(folder_)}, folder_.string() + " is a folder, not a book"},
      {"a missing file", {Arg(gone)}, gone.string() + " does not exist."},
      {"a book cut short",
       {Arg(cut)},
       "cut.book is damaged or incomplete (it ends after 1 MB, inside its pages). Download or copy "
       "it again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = View(c.arguments);
    EXPECT_EQ(run.exit_code, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QString::fromStdString("ebook: " + c.told)))
        << run.errors.toStdString();
    EXPECT_FALSE(fs::exists(picture_.toStdString())) << "a window came up";
  }
}

// A book started as a program and cut short says so at its own start instead of opening with
// pages missing, or, cut where only the viewer's section headers are gone, instead of taking
// itself for a viewer without a book.
TEST_F(GivenBookProgram, ABookCutShortSaysSoWhenStartedItself) {
  Bytes bytes, viewer;
  ASSERT_TRUE(ReadWholeFile(WriteBook(Kind::kLean, true).string(), bytes));
  ASSERT_TRUE(ReadWholeFile(EBOOK_VIEWER_PATH, viewer));
  const struct {
    const char* what;
    size_t kept;
    const char* where;
  } cases[] = {
      {"inside its pages", bytes.size() - 40, "inside its pages)"},
      {"inside its viewer's section headers", viewer.size() - 10, "inside the viewer it carries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cut = folder_ / "cut.book";
    ASSERT_TRUE(WriteWholeFile(cut.string(), bytes.substr(0, c.kept), 0755));
    const Run run = Start(cut, {});
    EXPECT_EQ(run.exit_code, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("ebook: cut.book is damaged or incomplete (it ends after "))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(c.where)) << run.errors.toStdString();
    EXPECT_FALSE(fs::exists(picture_.toStdString())) << "a window came up";
    fs::remove(cut);
  }
}

// What a book does with its own file: the folder made current and the "deltemp" clean-up are the
// given file's; a file named as the replacer is only read, never put in place of another.
TEST_F(GivenBookProgram, AReplacerIsOnlyReadAndDeltempCleansBesideTheBook) {
  const fs::path other = folder_ / "installed.book";
  std::ofstream(other) << "the installed copy";
  const fs::path replacer = WriteBook(Kind::kLean, false, "TEMP0A0.EXE");
  Run run = View({Arg(replacer), Arg(other)});
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  Bytes kept;
  ASSERT_TRUE(ReadWholeFile(other.string(), kept));
  EXPECT_EQ(kept, "the installed copy");
  EXPECT_TRUE(fs::exists(replacer));

  const fs::path book = WriteBook(Kind::kLean, false);
  fs::remove(picture_.toStdString());
  run = View({Arg(book), "deltemp"});
  EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
  EXPECT_FALSE(fs::exists(replacer)) << "the replacer beside the book is still there";
  EXPECT_EQ(PageShown(), kPageOne) << run.errors.toStdString();
}

}  // namespace
}  // namespace ebook
