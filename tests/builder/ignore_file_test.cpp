// A book folder's .ebookignore keeps files and folders out of the book: glob patterns, one a
// line, in .gitignore's simple forms.
#include "ebook-build/ignore_patterns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "units/archive_image.h"
#include "units/exe_image.h"
#include "units/record_walk.h"

namespace ebook {
namespace {

// Tests the ignore rules at two levels: single patterns against single paths, and whole builds of
// a folder that holds an ignore file. The table cases ask IgnorePatterns directly, with no files
// on disk. The build tests write a book folder and a fake viewer into a temporary folder, run the
// builder on them, and read the records of the finished book back with RecordNames. Both the
// record list and the error output are compared whole, so an extra record, another order or a
// reworded warning fails the test.
struct Match {
  std::string pattern;
  std::string path;
  bool is_folder;
  bool ignored;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// Match. Without it a failing case would be printed as raw bytes.
void PrintTo(const Match& c, std::ostream* os) {
  *os << c.pattern << " ~ " << c.path;
}

class IgnoreMatches : public testing::TestWithParam<Match> {};

TEST_P(IgnoreMatches, FollowGitignoresSimpleForms) {
  Diagnostics diagnostics;
  IgnorePatterns patterns(GetParam().pattern + "\n", "ignore", diagnostics);
  EXPECT_EQ(patterns.ignores(GetParam().path, GetParam().is_folder), GetParam().ignored);
  // Looked at after ignores() has run, so neither reading the pattern nor a path that does not
  // match may report anything. The warning about a pattern that matches nothing, expected in the
  // build test below, must not come from these calls.
  EXPECT_EQ(diagnostics.all().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreMatches,
    testing::Values(
        // A name alone matches at any depth, files and folders.
        Match{"*.bak", "old.bak", false, true}, Match{"*.bak", "a/b/old.bak", false, true},
        Match{"_sources", "docs/_sources", true, true},
        Match{"_sources", "docs/_sources.txt", false, false},
        // A "/" at the end: folders only.
        Match{"_build/", "_build", true, true}, Match{"_build/", "_build", false, false},
        Match{"_build/", "docs/_build", true, true},
        // A "/" elsewhere: from the top.
        Match{"/notes.txt", "notes.txt", false, true},
        Match{"/notes.txt", "docs/notes.txt", false, false},
        Match{"docs/draft-*.htm", "docs/draft-1.htm", false, true},
        Match{"docs/draft-*.htm", "more/docs/draft-1.htm", false, false},
        // "*" and "?" never cross a "/".
        Match{"docs/*.htm", "docs/sub/a.htm", false, false},
        Match{"a?c.htm", "abc.htm", false, true}, Match{"a?c.htm", "a/c.htm", false, false},
        Match{"[Rr]eadme*", "readme.md", false, true},
        // Letter case counts, as on the disk.
        Match{"*.BAK", "old.bak", false, false},
        // Blanks around a pattern are dropped.
        Match{"  *.tmp  ", "x.tmp", false, true}));

// Gives the names in the order the walk meets them, which the tests rely on. One WalkedRecord is
// filled again by each next(), so every name is put into a string of its own before the walk goes
// on.
std::vector<std::string> RecordNames(const std::string& book) {
  const ArchiveImage image = LoadArchiveImage(book);
  RecordWalk walk(image);
  WalkedRecord record;
  std::vector<std::string> names;
  while (walk.next(record)) names.emplace_back(record.name);
  return names;
}

TEST(IgnoreFile, KeepsWhatItNamesOutOfTheBook) {
  testing_support::TempFolder folder;
  testing_support::FolderFiles files{
      {"book.ini", "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=index.html\r\n"},
      {".ebookignore",
       "# what the generator leaves\n_sources/\n*.bak\n/notes.txt\n\ndocs/draft-*.html\n"
       "!keep.bak\n  # an indented comment\nnothing-here/\n"},
      {"index.html", "<a href=\"docs/page.html\">page</a> <a href=\"docs/draft-1.html\">d</a>"},
      {"_sources/index.txt", "source"},
      {"docs/_sources/page.txt", "source"},
      {"docs/page.html", "page"},
      {"docs/draft-1.html", "draft"},
      {"notes.txt", "top notes"},
      {"docs/notes.txt", "kept: the pattern is from the top"},
      {"old.bak", "x"},
      {"docs/keep.bak", "x"},
  };
  testing_support::WriteFiles(folder / "book", files);
  // An ignored link to a folder is not refused: it is never looked at.
  ASSERT_EQ(::symlink("/", (folder / "book/_sources/root").c_str()), 0);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  const std::string ignore = folder / "book/.ebookignore";
  EXPECT_EQ(result.err,
            ignore +
                ":7: warning: patterns that take files back ('!') are not supported; the line "
                "is left out\n" +
                ignore +
                ":9: warning: the pattern 'nothing-here/' matches nothing in the book "
                "folder\n" +
                folder / "book/index.html" +
                ":1: warning: the link 'docs/draft-1.html' names no file of the book\n");
  // docs/keep.bak is missing here because its "!" line was dropped, so *.bak still holds for it.
  // docs/notes.txt stays, as /notes.txt reaches only the top folder.
  EXPECT_EQ(RecordNames(folder / "b"),
            (std::vector<std::string>{"XPOS.KUVE", "XLST.KUVE", "XSE1.KUVE", "DOCS/NOTES.TXT",
                                      "DOCS/PAGE.HTML", "INDEX.HTML", "XSIX.KUVE"}));
}

TEST(IgnoreFile, CanLeaveOutTheBuildersOwnFiles) {
  testing_support::TempFolder folder;
  testing_support::WriteFiles(
      folder / "book",
      {{"book.ini", "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=a.htm\r\n"},
       {"toc.txt", "A | a.htm\n"},
       {"a.htm", "a"},
       {".ebookignore", "toc.txt\n"}});
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // An ignored toc.txt must act as if it were not there: no warning about it, and no record for a
  // contents list below.
  EXPECT_EQ(result.err, "") << "no table of contents, so none to switch on";
  EXPECT_EQ(
      RecordNames(folder / "b"),
      (std::vector<std::string>{"XPOS.KUVE", "XLST.KUVE", "XSE1.KUVE", "A.HTM", "XSIX.KUVE"}));
}

}  // namespace
}  // namespace ebook
