// new: a folder of pages becomes a book folder that builds without a word.
#include <gtest/gtest.h>

#include <string>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "ebook-build/page_title.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

// Runs the `new` command on small folders and checks the settings and the outline it leaves there.
// The first test is one sequence over a single folder: `new`, then `build`, then an edited
// toc.txt, then `new` once more, and each step relies on the files the step before it left. The
// others check that a folder with no page is refused and call PageTitle directly on samples of
// markup.
TEST(NewBook, WritesSettingsAndAnOutlineInTheFirstPagesOrderThatBuildCleanly) {
  TempFolder folder;
  testing_support::WriteFiles(
      folder / "pages",
      {{"index.html",
        "<html><head><title>  The &amp; Guide\n</title></head><body>"
        "<a href=\"z.html\">z</a> <a href=\"sub/b.htm#part\">b</a> <a href=\"z.html\">again</a>"
        "<a href=\"http://example.org/\">web</a></body></html>"},
       {"sub/b.htm", "<title>Bee</title><h2 id=\"part\">Part</h2>"},
       {"z.html", "<title>Zed</title><a href=\"index.html\">home</a>"},
       {"a.html", "no title here"},
       {"style.css", "body {}"}});
  const auto made = RunBuilder({"new", folder / "pages"});
  ASSERT_EQ(made.code, kExitDone) << made.err;
  // The order is that of the links in index.html: z.html, then sub/b.htm without its '#part'. The
  // second link to z.html and the web address add no line. No page links to a.html, so it comes
  // last, and for want of a title it is listed by its file name.
  EXPECT_EQ(testing_support::ReadFile(folder / "pages/toc.txt"),
            "The & Guide | index.html\nZed | z.html\nBee | sub/b.htm\na.html | a.html\n");
  const Bytes ini = testing_support::ReadFile(folder / "pages/book.ini");
  const DevoSettingsValues values = ReadDevoSettings(SettingsText(ini));
  EXPECT_EQ(values.title, "The & Guide");
  EXPECT_EQ(values.home, "index.html");
  EXPECT_EQ(values.enumber.size(), 38u) << values.enumber;
  EXPECT_TRUE(values.UseTOC);
  EXPECT_NE(ini.find(";   20 reading order:"), std::string::npos);

  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto built =
      RunBuilder({"build", folder / "pages", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(built.code, kExitDone) << built.err;
  EXPECT_EQ(built.err, "");

  // Run again: nothing is overwritten, and another book gets another number.
  testing_support::WriteFile(folder / "pages/toc.txt", "mine | index.html\n");
  const auto again = RunBuilder({"new", folder / "pages"});
  EXPECT_EQ(again.code, kExitDone);
  EXPECT_NE(again.out.find("toc.txt: exists, left as it is"), std::string::npos) << again.out;
  EXPECT_EQ(testing_support::ReadFile(folder / "pages/toc.txt"), "mine | index.html\n");
  // Compared byte for byte, so the book's number has to survive a second run as well.
  EXPECT_EQ(testing_support::ReadFile(folder / "pages/book.ini"), ini);
  // The first folder keeps its book.ini, so a fresh number can only be seen in a folder that has
  // none yet.
  testing_support::WriteFiles(folder / "other", {{"x.htm", "x"}});
  ASSERT_EQ(RunBuilder({"new", folder / "other"}).code, kExitDone);
  EXPECT_NE(
      ReadDevoSettings(SettingsText(testing_support::ReadFile(folder / "other/book.ini"))).enumber,
      values.enumber);
}

TEST(NewBook, RefusesAFolderWithoutPages) {
  TempFolder folder;
  testing_support::WriteFiles(folder / "empty", {{"notes.txt", "no page"}});
  const auto result = RunBuilder({"new", folder / "empty"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("holds no HTML page"), std::string::npos) << result.err;
  // The listing shows that the refusal leaves neither a toc.txt nor a book.ini behind.
  EXPECT_EQ(testing_support::ListFolder(folder / "empty"), std::vector<std::string>{"notes.txt"});
}

TEST(PageTitle, TakesTheFirstTitleElementAsAReaderSeesIt) {
  // Runs of white space become one space and the ends are trimmed. References are decoded, while
  // the unknown '&bogus;' and a lone '&' stay as written.
  const std::pair<const char*, const char*> cases[] = {
      {"<TITLE>Upper</TITLE>", "Upper"},
      {"<title lang=en>\n  Two\n  lines </title>", "Two lines"},
      {"<title>A &lt;b&gt; &#233; &#x41;&nbsp;&bogus; &</title>", "A <b> \xC3\xA9 A &bogus; &"},
      {"<titlebar>no</titlebar><title>Yes</title>", "Yes"},
      {"<title></title>", ""},
      {"<title>never closed", ""},
  };
  for (const auto& [html, title] : cases) {
    // value_or makes a missing title and an empty one look alike, so the last two rows accept
    // either.
    EXPECT_EQ(PageTitle(html).value_or(""), title) << html;
  }
}

}  // namespace
}  // namespace ebook
