// Every build ends with one line that counts its errors and warnings and says whether the book
// was written; warnings of one kind past the first 20 are counted, not printed, unless --verbose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"

namespace ebook {
namespace {

// Counts overlapping matches as well, since the search resumes one character after the last match:
// "aa" is found twice in "aaa". An empty part would count text.size() + 1 times.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class BuildSummary : public testing::Test {
 protected:
  void SetUp() override {
    files_ = testing_support::SampleFolder();
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
  }
  testing_support::RunResult Build(const std::vector<std::string>& more = {}) {
    // The folder is written here and not in SetUp(), so that a test can change files_ first.
    testing_support::WriteFiles(folder_ / "book", files_);
    std::vector<std::string> args{"build", folder_ / "book", "-o",
                                  book_,   "--viewer",       folder_ / "viewer"};
    // Extra options go behind the complete command, so a test names just what it adds.
    args.insert(args.end(), more.begin(), more.end());
    return testing_support::RunBuilder(args);
  }
  // A page with `count` links to missing files, one a line.
  static Bytes PageOfMissingLinks(int count, const std::string& stem) {
    Bytes page;
    for (int i = 0; i < count; ++i)
      page += "<a href=\"" + stem + std::to_string(i) + ".htm\">x</a>\n";
    return page;
  }
  testing_support::TempFolder folder_;
  testing_support::FolderFiles files_;
  // Built from folder_, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  const std::string book_ = folder_ / "my.book";
};

struct Outcome {
  const char* what;
  // Laid over the sample folder: a name the sample has replaces that file, a new name adds one.
  testing_support::FolderFiles changes;
  int code;
  std::string summary;  // after the book's path
};

// GoogleTest finds this by the type of its argument and prints a failing case by its description;
// otherwise it would dump the struct's raw bytes.
void PrintTo(const Outcome& c, std::ostream* os) {
  *os << c.what;
}

class BuildOutcomes : public testing::TestWithParam<Outcome> {};

TEST_P(BuildOutcomes, EndWithOneSummaryLine) {
  const Outcome& c = GetParam();
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  for (const auto& [name, content] : c.changes) files[name] = content;
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "my.book", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, c.code) << result.err;
  // Standard output must be this line and nothing else; the diagnostics themselves go to standard
  // error.
  EXPECT_EQ(result.out, folder / "my.book" + c.summary + "\n");
  // The file and the exit code must agree: a build with errors leaves no book behind, while
  // warnings alone do not stop it.
  EXPECT_EQ(PathExists(folder / "my.book"), c.code == kExitDone);
}

// The cases also fix the wording: "1 error" and "1 warning" are singular, 0 and 2 plural. In the
// third case each contents line that names a missing page is an error, while the missing link in a
// page is a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildOutcomes,
    testing::Values(Outcome{"a clean build", {}, kExitDone, ": built, 0 errors, 0 warnings"},
                    Outcome{"one warning",
                            {{"a.htm", "<a href=gone.htm>"}},
                            kExitDone,
                            ": built, 0 errors, 1 warning"},
                    Outcome{"errors and warnings",
                            {{"a.htm", "<a href=gone.htm>"}, {"toc.txt", "A | x.htm\nB | y.htm\n"}},
                            kExitBookErrors,
                            ": nothing written, 2 errors, 1 warning"},
                    Outcome{"one error",
                            {{"splash/seconds.txt", "soon"}},
                            kExitBookErrors,
                            ": nothing written, 1 error, 0 warnings"}));

TEST_F(BuildSummary, CountsButHidesWarningsOfAKindPastTwenty) {
  // 25 warnings of one kind and 1 of another: 20 + 1 are printed and 5 held back, yet the summary
  // counts all 26.
  files_["a.htm"] = PageOfMissingLinks(25, "gone");
  files_["b.htm"] = "<a href=\"../up.htm\">up</a>\n";
  const auto result = Build();
  EXPECT_EQ(result.code, kExitDone);
  EXPECT_EQ(Count(result.err, "names no file of the book"), 20u) << result.err;
  EXPECT_NE(result.err.find("a.htm:20: warning: the link 'gone19.htm'"), std::string::npos);
  EXPECT_EQ(result.err.find("'gone20.htm'"), std::string::npos) << "the first 20 are shown";
  // The limit is kept for each kind apart, so a flood of one kind does not hide the first warning
  // of another.
  EXPECT_EQ(Count(result.err, "leads outside the book"), 1u) << "another kind is shown";
  EXPECT_EQ(result.out, book_ +
                            ": built, 0 errors, 26 warnings (5 not shown, past the first 20 of "
                            "their kind; --verbose shows all)\n");
}

TEST_F(BuildSummary, ShowsEveryWarningWhenVerbose) {
  files_["a.htm"] = PageOfMissingLinks(25, "gone");
  const auto result = Build({"--verbose"});
  EXPECT_EQ(Count(result.err, "names no file of the book"), 25u);
  EXPECT_EQ(result.out, book_ + ": built, 0 errors, 25 warnings\n");
}

TEST_F(BuildSummary, NeverHidesErrors) {
  // A count of 0 gives an empty text, which clears the sample's contents file; the 30 lines added
  // next are then its whole content.
  files_["toc.txt"] = PageOfMissingLinks(0, "");
  for (int i = 0; i < 30; ++i) files_["toc.txt"] += "E | gone" + std::to_string(i) + ".htm\n";
  const auto result = Build();
  EXPECT_EQ(result.code, kExitBookErrors);
  // 30 is past the limit of 20 that holds for warnings, so a limit applied to errors too would
  // show here.
  EXPECT_EQ(Count(result.err, "names no page of the book"), 30u);
  EXPECT_EQ(result.out, book_ + ": nothing written, 30 errors, 0 warnings\n");
}

TEST(BuildSummaryOptions, VerboseBelongsToBuild) {
  // No such book is made: the command must be refused for its option, with the usage exit code,
  // and not for a file that cannot be opened.
  const auto result = testing_support::RunBuilder({"list", "some.book", "--verbose"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("--verbose belong to build"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ebook
