// Every mistake an author can make stops the build with a message naming the file (and the line),
// a non-zero exit and no book written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"
#include "units/archive_writer.h"
#include "without_root_powers.h"

namespace ebook {
namespace {

using testing_support::FolderFiles;
using testing_support::TempFolder;

struct AuthorError {
  const char* what;
  FolderFiles changes;               // added or replaced files of the sample folder
  std::vector<std::string> removed;  // files taken out of it
  std::string path;                  // relative to the book folder
  int line;                          // 0: the message names no line
  std::string text;                  // part of the message
};

void PrintTo(const AuthorError& c, std::ostream* os) {
  *os << c.what;
}

// The first line of `err` that begins with `prefix`, or "" when none does.
std::string LineStartingWith(const std::string& err, const std::string& prefix) {
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = err.find('\n', at);
    const std::string line =
        err.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(prefix, 0) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

class AuthorErrors : public testing::TestWithParam<AuthorError> {};

TEST_P(AuthorErrors, StopTheBuildAndNameTheirPlace) {
  const AuthorError& c = GetParam();
  TempFolder folder;
  FolderFiles files = testing_support::SampleFolder();
  for (const auto& [name, content] : c.changes) files[name] = content;
  for (const std::string& name : c.removed) files.erase(name);
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "out/my.book", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors) << result.err;
  const std::string prefix =
      folder / "book/" + c.path + (c.line > 0 ? ":" + std::to_string(c.line) : "") + ": error: ";
  const std::string message = LineStartingWith(result.err, prefix);
  EXPECT_NE(message, "") << "expected a message starting " << prefix << "\ngot:\n" << result.err;
  EXPECT_NE(message.find(c.text), std::string::npos) << message;
  EXPECT_FALSE(PathExists(folder / "out/my.book"));
}

const std::string kLong(256, 'x');
// The sample folder's settings (ten lines) and an empty line; cases add sections from line 12.
const std::string kSettings = testing_support::SampleFolder()["book.ini"] + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorErrors,
    testing::Values(
        AuthorError{"a name holding 0xB6", {{"pa\xB6ge.htm", "x"}}, {}, "pa\xB6ge.htm", 0, "0xB6"},
        AuthorError{"names that differ only in case",
                    {{"Index.htm", "x"}},
                    {},
                    "index.htm",
                    0,
                    "only in letter case"},
        AuthorError{"folders that differ only in case",
                    {{"Guide/Reading.htm", "x"}},
                    {},
                    "guide/Reading.htm",
                    0,
                    "only in letter case"},
        AuthorError{"a name ending in .kuve",
                    {{"pics/extra.Kuve", "x"}},
                    {},
                    "pics/extra.Kuve",
                    0,
                    ".kuve"},
        AuthorError{"a start marker in a name",
                    {{"pics/a#1!#b.png", "x"}},
                    {},
                    "pics/a#1!#b.png",
                    0,
                    "marks records"},
        AuthorError{"a name that completes the marker before it",
                    {{"1!#a.htm", "x"}},
                    {},
                    "1!#a.htm",
                    0,
                    "marks records"},
        AuthorError{"a name that completes the next record's marker",
                    {{"notes#1!", "x"}},
                    {},
                    "notes#1!",
                    0,
                    "marks records"},
        AuthorError{
            "an end marker in a name", {{"x!2!#y.htm", "x"}}, {}, "x!2!#y.htm", 0, "marks records"},
        AuthorError{"a backslash in a name", {{"a\\b.htm", "x"}}, {}, "a\\b.htm", 0, "backslash"},
        AuthorError{"a name ending in a blank", {{"note.txt ", "x"}}, {}, "note.txt ", 0, "blank"},
        AuthorError{"no settings file", {}, {"book.ini"}, "book.ini", 0, "missing"},
        AuthorError{"a misspelt toolbar picture",
                    {{"toolbar/Back.bmp", "x"}},
                    {},
                    "toolbar/Back.bmp",
                    0,
                    "unknown file in the toolbar folder"},
        AuthorError{"an unknown splash file",
                    {{"splash/picture.png", "x"}},
                    {},
                    "splash/picture.png",
                    0,
                    "unknown file in the splash folder"},
        AuthorError{"a caption over 255 bytes",
                    {{"toc.txt", "Welcome | index.htm\n" + kLong}},
                    {},
                    "toc.txt",
                    2,
                    "caption is 256 bytes"},
        AuthorError{"a page name over 255 bytes",
                    {{"toc.txt", "\n\nToo long | " + kLong}},
                    {},
                    "toc.txt",
                    3,
                    "page name is 256 bytes"},
        AuthorError{"an outline entry naming no page",
                    {{"toc.txt", "Welcome | index.htm\r\n  Lost | guide/lost.htm\r\n"}},
                    {},
                    "toc.txt",
                    2,
                    "'guide/lost.htm' names no page"},
        AuthorError{"letters outside a-z are not folded",
                    {{"caf\xC3\xA9.htm", "x"}, {"toc.txt", "Caf\xC3\xA9 | CAF\xC3\x89.HTM\n"}},
                    {},
                    "toc.txt",
                    1,
                    "names no page"},
        AuthorError{"an outline entry without caption",
                    {{"toc.txt", "# c\n| index.htm\n"}},
                    {},
                    "toc.txt",
                    2,
                    "no caption"},
        AuthorError{"an indented first entry",
                    {{"toc.txt", "\n  Welcome | index.htm\n"}},
                    {},
                    "toc.txt",
                    2,
                    "first entry must not be indented"},
        AuthorError{"an indentation matching no level",
                    {{"toc.txt", "A\n    B | index.htm\n  C | index.htm\n"}},
                    {},
                    "toc.txt",
                    3,
                    "matches no level"},
        AuthorError{"tabs where the level used blanks",
                    {{"toc.txt", "A\n    B | index.htm\n\tC | index.htm\n"}},
                    {},
                    "toc.txt",
                    3,
                    "matches no level"},
        AuthorError{"a home naming no page",
                    {{"book.ini", "[cInfo]\r\ntitle=T\r\n[cSettings]\r\nhome=welcome.htm\r\n"}},
                    {},
                    "book.ini",
                    4,
                    "home names the page 'welcome.htm'"},
        AuthorError{
            "the home the viewer reads is the last one",
            {{"book.ini", "[cSettings]\r\nhome=index.htm\r\n[CSETTINGS]\r\nHome=gone.htm\r\n"}},
            {},
            "book.ini",
            4,
            "'gone.htm'"},
        AuthorError{"an outline entry whose page part names no page",
                    {{"toc.txt", "Welcome | index.htm#top\r\nLost | lost.htm#part?x\r\n"}},
                    {},
                    "toc.txt",
                    2,
                    "'lost.htm#part?x' names no page"},
        AuthorError{"a home whose page part names no page",
                    {{"book.ini", "[cSettings]\r\nDATA=1\r\nhome=welcome.htm#top\r\n"}},
                    {},
                    "book.ini",
                    3,
                    "home names the page 'welcome.htm#top'"},
        AuthorError{"no home",
                    {{"book.ini", "[cSettings]\r\nDATA=1111111111000001000000000000201110\r\n"}},
                    {},
                    "book.ini",
                    0,
                    "[cSettings] home, the book's first page, is missing or empty"},
        AuthorError{"an empty home",
                    {{"book.ini", kSettings + "[cSettings]\r\nhome= \r\n"}},
                    {},
                    "book.ini",
                    13,
                    "home, the book's first page, is missing or empty"},
        AuthorError{"DATA holding letters",
                    {{"book.ini",
                      "[cSettings]\r\nhome=index.htm\r\n"
                      "DATA=1111111111101112001100l1yi10221110\r\n"}},
                    {},
                    "book.ini",
                    3,
                    "DATA is written with digits only, one for each feature; it holds 'l' at "
                    "position 23, 'y' at position 25, 'i' at position 26"},
        AuthorError{"DATA holding a blank",
                    {{"book.ini",
                      "[cSettings]\r\nhome=index.htm\r\n"
                      "DATA=11111111110000 01000000000000201110\r\n"}},
                    {},
                    "book.ini",
                    3,
                    "it holds byte 0x20 at position 15"},
        AuthorError{"a colour written as on the web",
                    {{"book.ini", kSettings + "[cTool]\r\nbgColor=#ffcc00\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "bgColor=#ffcc00: colours are written $00BBGGRR; for #ffcc00 write $0000CCFF"},
        AuthorError{"a short web colour",
                    {{"book.ini", kSettings + "[cTool]\r\ntxColor=#a0C\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "txColor=#a0C: colours are written $00BBGGRR; for #a0C write $00CC00AA"},
        AuthorError{"a colour name with a typing error",
                    {{"book.ini", kSettings + "[cTool]\r\nbgColor=clBlu\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "bgColor: 'clBlu' is not a valid integer value, nor a colour name; the "
                    "viewer would stop its start-up here (write a name such as clBlue, or a "
                    "number $00BBGGRR such as $000000FF for red)"},
        AuthorError{
            "a caption colour that is no colour",
            {{"book.ini", kSettings + "[cTool]\r\nbgColor=clRed\r\ntxColor = dark red\r\n"}},
            {},
            "book.ini",
            14,
            "txColor: 'dark red' is not a valid integer value"},
        AuthorError{"a size with its unit",
                    {{"book.ini", kSettings + "[cEve]\r\nwidth=800px\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "width: '800px' is not a valid integer value; the viewer would ignore it and "
                    "take 640"},
        AuthorError{"an order of the search the viewer does not know",
                    {{"book.ini", kSettings + "[search]\r\n1=Find:\r\norder=ranked\r\n"}},
                    {},
                    "book.ini",
                    14,
                    "order: 'ranked' is none of 'book' or 'relevance'; the viewer would ignore "
                    "it and take book"},
        AuthorError{"a match of the search the viewer does not know",
                    {{"book.ini", kSettings + "[search]\r\nmatch=visible text\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "match: 'visible text' is none of 'source' or 'text'; the viewer would "
                    "ignore it and take source"},
        AuthorError{"a switch written as a word",
                    {{"book.ini", kSettings + "[cEve]\r\nbookmark=yes\r\n"}},
                    {},
                    "book.ini",
                    13,
                    "bookmark: 'yes' is not a valid integer value; the viewer would ignore it and "
                    "take 0"},
        AuthorError{"the value the viewer reads is the last one",
                    {{"book.ini", kSettings + "[cTool]\r\nbuttonheight=40\r\nbuttonheight=4O\r\n"}},
                    {},
                    "book.ini",
                    14,
                    "buttonheight: '4O'"},
        AuthorError{"a splash picture that is not a BMP",
                    {{"splash/picture.bmp", "GIF89a..."}},
                    {},
                    "splash/picture.bmp",
                    0,
                    "not a Windows BMP picture"},
        AuthorError{"a logo cut short",
                    {{"toolbar/logo.bmp", testing_support::MakeBmp(40, 40).substr(0, 900)}},
                    {},
                    "toolbar/logo.bmp",
                    0,
                    "declares"},
        AuthorError{"a button picture that is a PNG",
                    {{"toolbar/exit.bmp", "\x89PNG\r\n\x1a\n"}},
                    {},
                    "toolbar/exit.bmp",
                    0,
                    "\"BM\""},
        AuthorError{"splash seconds with words",
                    {{"splash/seconds.txt", "2 seconds\n"}},
                    {},
                    "splash/seconds.txt",
                    1,
                    "'2 seconds' is not a valid integer value"},
        AuthorError{"splash seconds with a fraction",
                    {{"splash/seconds.txt", "\n\n1.5"}},
                    {},
                    "splash/seconds.txt",
                    3,
                    "'1.5' is not a valid integer value"},
        AuthorError{"negative splash seconds",
                    {{"splash/seconds.txt", "-3"}},
                    {},
                    "splash/seconds.txt",
                    1,
                    "negative"},
        AuthorError{"empty splash seconds",
                    {{"splash/seconds.txt", "\r\n"}},
                    {},
                    "splash/seconds.txt",
                    1,
                    "'' is not a valid integer value"}));

// A book must have a page to open: a folder of settings alone is refused.
TEST(AuthorErrors, ABookWithoutAnyPage) {
  TempFolder folder;
  testing_support::WriteFiles(folder / "book",
                              {{"book.ini",
                                "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\n"
                                "home=index.htm\r\n"},
                               {"toolbar/logo.bmp", testing_support::MakeBmp(3, 3)}});
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder / "book: error: the book holds no page"), std::string::npos)
      << result.err;
  EXPECT_FALSE(PathExists(folder / "b"));
}

class BuildRefusals : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
  }
  TempFolder folder_;
};

TEST_F(BuildRefusals, ALinkToAFolderIsNotFollowed) {
  ASSERT_EQ(::symlink("/", (folder_ / "book/root").c_str()), 0);
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder_ / "book/root: error: a link to a folder"), std::string::npos)
      << result.err;
  EXPECT_FALSE(PathExists(folder_ / "b"));
}

TEST_F(BuildRefusals, ALinkThatLeadsNowhere) {
  ASSERT_EQ(::symlink("no-such-file", (folder_ / "book/dangling.htm").c_str()), 0);
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder_ / "book/dangling.htm: error: a link that leads nowhere"),
            std::string::npos)
      << result.err;
}

TEST_F(BuildRefusals, AnUnreadableFile) {
  ASSERT_EQ(::chmod((folder_ / "book/style.css").c_str(), 0), 0);
  const auto run = testing_support::RunWithoutRootPowers([&] {
    const auto result = testing_support::RunBuilder(
        {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
    EXPECT_EQ(result.code, kExitBookErrors);
    EXPECT_NE(result.err.find(folder_ / "book/style.css: error: cannot read"), std::string::npos)
        << result.err;
  });
  if (run == testing_support::PlainUserRun::kUnavailable)
    GTEST_SKIP() << "run as root, and no user namespace can be made to drop root's powers";
  EXPECT_EQ(run, testing_support::PlainUserRun::kPassed);
  EXPECT_FALSE(PathExists(folder_ / "b"));
}

TEST_F(BuildRefusals, AViewerThatAlreadyCarriesABook) {
  Bytes viewer(testing_support::kFakeViewer);
  AppendRecord(viewer, "XSE1.KUVE", "[cSettings]");
  testing_support::WriteFile(folder_ / "viewer", viewer);
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder_ / "viewer: error: this program already carries a book"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(PathExists(folder_ / "b"));
}

TEST_F(BuildRefusals, AMissingViewer) {
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "nothing"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder_ / "nothing: error: cannot read the viewer"), std::string::npos)
      << result.err;
}

TEST_F(BuildRefusals, ABookInsideItsOwnFolder) {
  const auto result = testing_support::RunBuilder({"build", folder_ / "book", "-o",
                                                   folder_ / "book/pages/../self.book", "--viewer",
                                                   folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("inside its own folder"), std::string::npos) << result.err;
  EXPECT_FALSE(PathExists(folder_ / "book/self.book"));
}

TEST_F(BuildRefusals, AFailedBuildKeepsTheOlderBook) {
  testing_support::WriteFile(folder_ / "b", "the older book");
  testing_support::WriteFile(folder_ / "book/toc.txt", "Lost | lost.htm\n");
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_EQ(testing_support::ReadFile(folder_ / "b"), "the older book");
}

TEST_F(BuildRefusals, AnUnwritableOutputLeavesNothingBehind) {
  const auto result =
      testing_support::RunBuilder({"build", folder_ / "book", "-o", folder_ / "no/such/folder/b",
                                   "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder_ / "no/such/folder/b: error: Cannot create file"),
            std::string::npos)
      << result.err;
}

TEST_F(BuildRefusals, EveryErrorIsReportedInOneRun) {
  testing_support::WriteFile(folder_ / "book/toc.txt", "A | a.htm\nB | b.htm\n");
  testing_support::WriteFile(folder_ / "book/toolbar/stop.bmp", "no picture");
  const auto result = testing_support::RunBuilder(
      {"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "viewer"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("toc.txt:1: error:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("toc.txt:2: error:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("stop.bmp: error:"), std::string::npos) << result.err;
}

}  // namespace
// A button picture is drawn within its button and decoded down to it: one far larger than the
// book's button size costs the reader for nothing, and is said; the size the book sets counts.
TEST(AuthorErrors, AButtonPictureFarLargerThanItsButton) {
  struct Case {
    const char* name;
    const char* tool_section;
    bool warned;
  };
  for (const Case& c :
       {Case{"the default 48 x 45 button", "", true}, Case{"a button as large as the picture",
                                                           "[cTool]\r\nbuttonwidth=480\r\n"
                                                           "buttonheight=450\r\n",
                                                           false}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    testing_support::FolderFiles files = testing_support::SampleFolder();
    files["toolbar/next.bmp"] = testing_support::MakeBmp(480, 450);
    files["book.ini"] += c.tool_section;
    testing_support::WriteFiles(folder / "book", files);
    testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
    const auto result = testing_support::RunBuilder(
        {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string warning =
        folder / "book/toolbar/next.bmp: warning: the picture is 480 x 450 pixels but is drawn";
    EXPECT_EQ(result.err.find(warning) != std::string::npos, c.warned) << result.err;
    // The small pictures of the same book are never named.
    EXPECT_EQ(result.err.find("back.bmp: warning"), std::string::npos) << result.err;
  }
}

}  // namespace ebook
