// import of generators' output folders: what the source says becomes the book's contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "ebook-build/import/mdbook_summary.h"
#include "ebook-build/import/nav_contents.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"
#include "units/archive_image.h"

namespace ebook {
namespace {

using testing_support::BuiltContents;
using testing_support::RunBuilder;
using testing_support::TempFolder;

class FolderImport : public testing::Test {
 protected:
  // Imports `source`, builds the folder and returns the book's settings.
  DevoSettingsValues ImportAndBuild(const std::string& source) {
    // The import must come first: the folder it writes is what the build below reads.
    const auto imported = RunBuilder({"import", source, "-o", folder_ / "book"});
    EXPECT_EQ(imported.code, kExitDone) << imported.err;
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
    const auto built =
        RunBuilder({"build", folder_ / "book", "-o", book_, "--viewer", folder_ / "viewer"});
    EXPECT_EQ(built.code, kExitDone) << built.err;
    EXPECT_EQ(built.err.find("error"), std::string::npos) << built.err;
    // Taken from the imported folder's book.ini, so the settings checked by the tests are the
    // import's own choice, before the build has packed them.
    return ReadDevoSettings(SettingsText(testing_support::ReadFile(folder_ / "book/book.ini")));
  }
  TempFolder folder_;
  // Built from folder_'s path, so it has to be declared after it.
  const std::string book_ = folder_ / "imported.book";
};

// A sidebar with each kind of item in it. The inner list does not stand inside its chapter's li
// but in an li of its own right after it, so the depth has to come from the lists and not from the
// parent item. There are also a part title and a draft without links, a spacer without text, and a
// link to a web address.
constexpr const char* kMdBookSidebar =
    "<nav id=\"sidebar\" class=\"sidebar\"><div class=\"sidebar-scrollbox\">"
    "<ol class=\"chapter\"><li class=\"chapter-item expanded affix \"><a href=\"intro.html\">"
    "Introduction</a></li>"
    "<li class=\"chapter-item expanded \"><a href=\"ch01.html\"><strong aria-hidden=\"true\">1."
    "</strong> Getting &amp; Started</a></li>"
    "<li><ol class=\"section\"><li class=\"chapter-item expanded \"><a href=\"ch01/install.html\">"
    "<strong aria-hidden=\"true\">1.1.</strong> Installation</a></li>"
    "<li class=\"chapter-item expanded \"><a href=\"ch01/hello.html#cargo\">"
    "<strong aria-hidden=\"true\">1.2.</strong> Hello | Cargo</a></li></ol></li>"
    "<li class=\"part-title\">Reference</li>"
    "<li class=\"chapter-item expanded \"><div><strong aria-hidden=\"true\">2.</strong> Draft"
    "</div></li>"
    "<li class=\"spacer\"></li>"
    "<li class=\"chapter-item expanded affix \"><a href=\"https://example.org/\">Elsewhere</a>"
    "</li></ol></div></nav>";

TEST_F(FolderImport, MdBookSidebarGivesTheTreeAndTheMenuTitle) {
  // The title element says "Introduction - The Test Book", the name of the page joined to that of
  // the book. Only the menu-title heading has the book's title alone, and that is what the test
  // expects.
  const std::string page = std::string(
                               "<!DOCTYPE HTML><html><head><!-- Book generated using "
                               "mdBook --><title>Introduction - The Test Book</title>"
                               "<script src=\"book.js\"></script></head><body>") +
                           kMdBookSidebar +
                           "<h1 class=\"menu-title\">The Test Book</h1><a href=\"print.html\">"
                           "print</a></body></html>";
  testing_support::WriteFiles(folder_ / "mdbook",
                              {{"index.html", page},
                               {"intro.html", page},
                               {"ch01.html", page},
                               {"ch01/install.html", "<title>Installation</title>"},
                               {"ch01/hello.html", "<h2 id=\"cargo\">Cargo</h2>"},
                               {"book.js", "// the theme"},
                               {"searchindex.js", "Object.assign(window.search, {})"},
                               {"print.html", page},
                               {"FontAwesome/fonts/fa.woff2", "font bytes"},
                               {".nojekyll", "mdBook's"}});
  const DevoSettingsValues settings = ImportAndBuild(folder_ / "mdbook");
  EXPECT_EQ(settings.title, "The Test Book");
  // The first page is index.html even though no entry of the contents points to it; the contents
  // begin with intro.html.
  EXPECT_EQ(settings.home, "index.html");
  EXPECT_TRUE(settings.UseTOC);
  // The chapter numbers in the strong elements stay part of the titles, and the bar in "Hello |
  // Cargo" is kept, so that line has two. The part title, the draft and the web link all give
  // entries with an empty page, while the spacer gives none. "Reference" does not push down what
  // follows it: "2. Draft" stays at depth 0.
  EXPECT_EQ(
      BuiltContents(book_),
      (std::vector<std::string>{"0 Introduction | intro.html", "0 1. Getting & Started | ch01.html",
                                "1 1.1. Installation | ch01/install.html",
                                "1 1.2. Hello | Cargo | ch01/hello.html#cargo", "0 Reference | ",
                                "0 2. Draft | ", "0 Elsewhere | "}));
  // Cuts the file at the first line that begins with a slash and follows another line, so text
  // above the rules does not matter, but the rules must be just these two in this order. Without
  // such a line, find returns npos, adding 1 gives 0, and the whole text is compared and fails.
  const Bytes ignored = testing_support::ReadFile(folder_ / "book/.ebookignore");
  EXPECT_EQ(ignored.substr(ignored.find("\n/") + 1), "/searchindex.js\n/print.html\n");
  // The ignore rules take effect in the build: the search index and the print page lie in the
  // imported folder but must not be among the records, while the theme's font must be.
  const auto records = RunBuilder({"list", book_});
  EXPECT_NE(records.out.find("FONTAWESOME/FONTS/FA.WOFF2\t"), std::string::npos);
  EXPECT_EQ(records.out.find("SEARCHINDEX.JS"), std::string::npos) << records.out;
  EXPECT_EQ(records.out.find("PRINT.HTML"), std::string::npos);
}

TEST_F(FolderImport, MdBookSourceFolderTakesSummaryMdAsTheContents) {
  // The built pages have no sidebar here, so the contents can come from nowhere but SUMMARY.md.
  const std::string page = "<!-- Book generated using mdBook --><title>x</title>";
  // book.toml moves both folders away from their usual names: the summary lies in "text" because
  // of src, and the pages in "out" because of build-dir. The import finds them only if it reads
  // these two keys.
  testing_support::WriteFiles(
      folder_ / "source",
      {{"book.toml", "[book]\ntitle = \"Src\"\nsrc = \"text\"\n[build]\nbuild-dir = \"out\"\n"},
       {"text/SUMMARY.md",
        "# Summary\n\n[Preface](README.md)\n\n# Part One\n\n- [Start `here`](start.md)\n"
        "    - [Deeper \\[1\\]](sub/deeper.md#top)\n    - [Draft]()\n---\n"
        "- [Last](last.md)\n"},
       {"out/index.html", page},
       {"out/start.html", page},
       {"out/sub/deeper.html", page},
       {"out/last.html", page},
       {"out/book.js", ""}});
  ImportAndBuild(folder_ / "source");
  // The links name Markdown sources and must become built pages: README.md turns into index.html,
  // and sub/deeper.md#top into sub/deeper.html#top with its anchor kept. Backticks and backslashes
  // go from the titles, four spaces of indent give depth 1, and the empty link of "Draft" gives an
  // empty page. The heading "# Summary" and the line of dashes give no entry, but "# Part One"
  // does.
  EXPECT_EQ(BuiltContents(book_),
            (std::vector<std::string>{
                "0 Preface | index.html", "0 Part One | ", "0 Start here | start.html",
                "1 Deeper [1] | sub/deeper.html#top", "1 Draft | ", "0 Last | last.html"}));
  // The source folder without its output says what to do.
  testing_support::WriteFiles(folder_ / "unbuilt", {{"book.toml", "[book]\n"}});
  // Only book.toml is there, so the source is recognised but has no pages to take; the error has
  // to name the command that makes them.
  const auto unbuilt = RunBuilder({"import", folder_ / "unbuilt", "-o", folder_ / "none"});
  EXPECT_EQ(unbuilt.code, kExitBookErrors);
  EXPECT_NE(unbuilt.err.find("run 'mdbook build' first"), std::string::npos) << unbuilt.err;
}

TEST_F(FolderImport, SphinxMasterToctreeGivesNestingAndAnchors) {
  // The caption stands beside the list and not around it, yet it becomes the parent of the list's
  // items: "User Guide" gets depth 0, "Intro" depth 1 and "run()" depth 3. That differs from
  // mdBook's part titles, whose chapters stay on the same level.
  const std::string toctree =
      "<div class=\"toctree-wrapper compound\"><p class=\"caption\" role=\"heading\"><span "
      "class=\"caption-text\">User Guide</span></p><ul>"
      "<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"intro.html\">Intro</a>"
      "<ul><li class=\"toctree-l2\"><a class=\"reference internal\" href=\"intro.html#why\">Why "
      "&lt;this&gt;</a></li></ul></li>"
      "<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"api/index.html\">API</a>"
      "<ul><li class=\"toctree-l2\"><a class=\"reference internal\" href=\"api/core.html\">Core"
      "</a><ul><li class=\"toctree-l3\"><a href=\"api/core.html#core.run\"><code>run()</code>"
      "</a></li></ul></li></ul></li></ul></div>";
  // The link to genindex.html lies outside the toctree-wrapper, so it must not appear in the
  // contents.
  testing_support::WriteFiles(
      folder_ / "sphinx",
      {{"index.html",
        "<html><head><title>Welcome to Demo &#8212; Demo 2.0 documentation</title>"
        "</head><body><div class=\"body\">" +
            toctree +
            "</div><div class=\"sphinxsidebar\"><a href=\"genindex.html\">Index"
            "</a></div></body></html>"},
       {"intro.html", "<title>Intro</title><h2 id=\"why\">Why</h2>"},
       {"api/index.html", "<title>API</title>"},
       {"api/core.html", "<title>Core</title><dt id=\"core.run\">run</dt>"},
       {"_static/basic.css", "body {}"},
       {"_static/documentation_options.js", "var DOCUMENTATION_OPTIONS = {}"},
       {"_sources/index.rst.txt", ".. toctree::"},
       {"_images/diagram.png", "\x89PNG"},
       {"searchindex.js", "Search.setIndex({})"},
       {"objects.inv", "# Sphinx inventory version 2"},
       {"search.html", "<title>Search</title>"},
       {"genindex.html", "<title>Index</title>"}});
  const DevoSettingsValues settings = ImportAndBuild(folder_ / "sphinx");
  // The page's title holds its own name and the documentation's, joined by the dash &#8212;. Only
  // the part after the dash names the book.
  EXPECT_EQ(settings.title, "Demo 2.0 documentation");
  EXPECT_EQ(settings.home, "index.html");
  EXPECT_EQ(
      BuiltContents(book_),
      (std::vector<std::string>{"0 User Guide | ", "1 Intro | intro.html",
                                "2 Why <this> | intro.html#why", "1 API | api/index.html",
                                "2 Core | api/core.html", "3 run() | api/core.html#core.run"}));
  const auto records = RunBuilder({"list", book_});
  EXPECT_NE(records.out.find("_IMAGES/DIAGRAM.PNG\t"), std::string::npos) << records.out;
  // These names have no tab behind them, unlike the one above, so the check fails for a record
  // that merely contains one; "_SOURCES/" thus covers the whole folder.
  for (const char* left_out :
       {"_SOURCES/", "SEARCHINDEX.JS", "OBJECTS.INV", "SEARCH.HTML", "GENINDEX.HTML"}) {
    EXPECT_EQ(records.out.find(left_out), std::string::npos) << left_out;
  }
  // Kept in the folder, for the author who wants them in the book after all.
  EXPECT_EQ(testing_support::ReadFile(folder_ / "book/_sources/index.rst.txt"), ".. toctree::");
}

TEST_F(FolderImport, SaysWhatItExpectsOfAnUnknownSource) {
  testing_support::WriteFiles(folder_ / "plain", {{"index.html", "<title>x</title>"}});
  testing_support::WriteFile(folder_ / "notes.txt", "just text");
  // A folder without a generator's marks, a file of another kind and a path that does not exist
  // all get the same message, which lists what would have been accepted.
  for (const std::string& source :
       {folder_ / "plain", folder_ / "notes.txt", folder_ / "missing"}) {
    const auto result = RunBuilder({"import", source, "-o", folder_ / "out"});
    EXPECT_EQ(result.code, kExitBookErrors) << source;
    EXPECT_NE(result.err.find("expected an EPUB (.epub), a compiled HTML help file (.chm), or "
                              "an mdBook or Sphinx HTML output folder"),
              std::string::npos)
        << result.err;
  }
  // Without -o the command line itself is incomplete, so the exit code is kExitUsage and not the
  // one for a source that cannot be taken.
  EXPECT_EQ(RunBuilder({"import", folder_ / "plain"}).code, kExitUsage);
}

TEST_F(FolderImport, NeverWritesIntoAFolderThatHoldsFiles) {
  testing_support::WriteFiles(folder_ / "mdbook",
                              {{"index.html", "<title>x</title>"}, {"book.js", ""}});
  // A book.ini is the very file that an import writes, so overwriting would show at once. Its
  // content is read again after the refusal to prove that it was left alone.
  testing_support::WriteFile(folder_ / "out/book.ini", "the author's");
  const auto result = RunBuilder({"import", folder_ / "mdbook", "-o", folder_ / "out"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("the folder is not empty"), std::string::npos) << result.err;
  EXPECT_EQ(testing_support::ReadFile(folder_ / "out/book.ini"), "the author's");
}

}  // namespace
}  // namespace ebook

namespace ebook {
namespace {

// What the fuzzing found: inputs whose contents once broke the outline or the reader.
TEST(ContentsReaders, OddInputsStillGiveAnOutlineThatNestsOneLevelAtATime) {
  Diagnostics diagnostics;
  // A heading of "#" alone, and a list item deeper than any before it.
  const std::vector<OutlineEntry> summary =
      ReadMdBookSummary("# Summary\n#\n##\n        - [Deep](deep.md)\n- [Top](top.md#a)\n");
  // Stops the test here when the count is wrong, as the lines below index both entries.
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].depth, 0);
  EXPECT_EQ(summary[0].page, "deep.html");
  EXPECT_EQ(summary[1].page, "top.html#a");

  // A web link without caption is dropped; its child comes up a level, not two.
  size_t end = 0;
  // In the markup, A is at depth 0, the web link at 1 and B at 2. With the link between them
  // dropped, B at depth 2 would leave a gap after A, so it has to move up to 1.
  const Bytes nav =
      "<ol><li><a href=\"a.html\">A</a><ol><li><a href=\"https://x/\"></a><ol><li><a "
      "href=\"b.html#x\nline\">B</a></li></ol></li></ol></li></ol>";
  // ReadNavList starts at the place FindList gives and sets end to where the list stops. The text
  // is nothing but that list, so end must equal its whole length, even with a line break inside an
  // attribute.
  const std::vector<OutlineEntry> entries =
      NavContents(ReadNavList(nav, FindList(nav), end), "nav.html", "nav", diagnostics);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].depth, 1);
  EXPECT_EQ(entries[1].page, "");  // an anchor holding a line break names nothing
  EXPECT_EQ(end, nav.size());
}

}  // namespace
}  // namespace ebook
