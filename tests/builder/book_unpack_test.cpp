// unpack gives back a folder that builds into the same book.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "ebook-build/toc_outline_writer.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/record_walk.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

// Every record of a book file: name and inflated content, in archive order.
std::vector<std::pair<Bytes, Bytes>> Records(const std::string& book) {
  const ArchiveImage image(testing_support::ReadFile(book));
  std::vector<std::pair<Bytes, Bytes>> records;
  RecordWalk walk(image);
  WalkedRecord record;
  while (walk.next(record)) {
    Bytes content;
    // Fetches by name and not by the place of the walk, so the pairs are right for books whose
    // names are all different, as in these round trips.
    image.get_record(record.name, content);
    // `record` is filled anew at each step, so its name is copied into the pair, while the content
    // can be moved because it is made afresh each time round.
    records.emplace_back(Bytes(record.name), std::move(content));
  }
  return records;
}

// The parameter is the folder to build from; an empty string stands for the small sample, which is
// written out inside the test.
class UnpackRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(UnpackRoundTrip, BuildingTheUnpackedFolderGivesTheSameRecords) {
  TempFolder folder;
  std::string source = GetParam();
  if (source.empty()) {
    source = folder / "book";
    testing_support::WriteFiles(source, testing_support::SampleFolder());
  }
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto first =
      RunBuilder({"build", source, "-o", folder / "first.book", "--viewer", folder / "viewer"});
  ASSERT_EQ(first.code, kExitDone) << first.err;

  const auto unpacked = RunBuilder({"unpack", folder / "first.book", folder / "again"});
  ASSERT_EQ(unpacked.code, kExitDone) << unpacked.err;
  EXPECT_EQ(unpacked.err, "");
  const auto second = RunBuilder(
      {"build", folder / "again", "-o", folder / "second.book", "--viewer", folder / "viewer"});
  ASSERT_EQ(second.code, kExitDone) << second.err;
  // Only errors are ruled out here; the second build may still print warnings.
  EXPECT_EQ(second.err.find("error"), std::string::npos) << second.err;

  const auto before = Records(folder / "first.book");
  // Without a lower bound, two books that both came out empty would count as equal.
  ASSERT_GT(before.size(), 5u);
  // Compares names, contents and order at once, so a builder that put the same records in another
  // order would fail here.
  EXPECT_EQ(Records(folder / "second.book"), before);
  // The settings come back as the author wrote them, not as the viewer reads them.
  EXPECT_EQ(testing_support::ReadFile(folder / "again/book.ini"),
            testing_support::ReadFile(source + "/book.ini"));
}

INSTANTIATE_TEST_SUITE_P(Books, UnpackRoundTrip,
                         testing::Values(std::string(), std::string(EBOOK_SAMPLE_BOOK)));

// The author's files come back under their upper-case record names, while the files made from the
// builder's own records, such as toc.txt and the toolbar pictures, get the lower-case names the
// builder reads.
TEST(Unpack, WritesTheOutlineWithNestingAndTheBuildersOwnFiles) {
  TempFolder folder;
  testing_support::WriteFiles(folder / "book", testing_support::SampleFolder());
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  ASSERT_EQ(
      RunBuilder({"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"})
          .code,
      kExitDone);
  ASSERT_EQ(RunBuilder({"unpack", folder / "b", folder / "out"}).code, kExitDone);
  EXPECT_EQ(
      testing_support::ListFolder(folder / "out"),
      (std::vector<std::string>{"GUIDE/READING.HTM", "INDEX.HTM", "PICTURES/A.PNG", "STYLE.CSS",
                                "book.ini", "splash/picture.bmp", "splash/seconds.txt", "toc.txt",
                                "toolbar/back.bmp", "toolbar/content.bmp", "toolbar/logo.bmp"}));
  // Two spaces stand for each level of nesting, and a heading without a page has no bar. Pages are
  // spelt as the outline had them and not as the records are named, so both index.htm and
  // INDEX.HTM appear.
  EXPECT_EQ(testing_support::ReadFile(folder / "out/toc.txt"),
            "Welcome | index.htm\nGuide\n  Reading | guide/Reading.htm\n  Deeper\n"
            "    Style | style.css\nLast | INDEX.HTM\n");
  EXPECT_EQ(testing_support::ReadFile(folder / "out/splash/seconds.txt"), "2");
}

// The file already there must be the only one afterwards: the check has to come before the first
// write, not after some records are out.
TEST(Unpack, RefusesAFolderThatHoldsFiles) {
  TempFolder folder;
  testing_support::WriteFile(
      folder / "book", Bytes(testing_support::kFakeViewer) + [] {
        Bytes archive;
        AppendRecord(archive, "XSE1.KUVE", "[cSettings]");
        return archive;
      }());
  testing_support::WriteFile(folder / "out/mine.htm", "the author's");
  const auto result = RunBuilder({"unpack", folder / "book", folder / "out"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("the folder is not empty"), std::string::npos) << result.err;
  EXPECT_EQ(testing_support::ListFolder(folder / "out"), std::vector<std::string>{"mine.htm"});
}

// Hand-made records that a folder cannot give back as they are.
TEST(Unpack, SaysWhatTheFolderCannotHold) {
  // Each oddity must be named in the messages and the exit code must be an error, yet whatever a
  // folder can hold is still written.
  TempFolder folder;
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[cSettings]");
  TocTree tree;
  auto node = std::make_unique<TocNode>();
  node->caption = "Odd";
  // An outline line has only a caption and a page, so this number cannot be kept and a rebuilt
  // table of contents would differ. That is what the last of the expected messages says.
  node->image_index = 7;  // the builder always writes 0
  node->data = MakeTocNodeData("Odd", "A.HTM");
  tree.top_level.push_back(std::move(node));
  AppendRecord(archive, "XTOC.KUVE", WriteTocStream(tree));
  AppendRecord(archive, "../ESCAPED.HTM", "out");
  AppendRecord(archive, "XYZ.KUVE", "unknown own record");
  AppendRecord(archive, "A.HTM", "first");
  // Both records would become the same file; the first one is kept, as the viewer reads only that
  // one.
  AppendRecord(archive, "A.HTM", "second");
  const std::string book = folder / "hand.book";
  testing_support::WriteFile(book, Bytes(testing_support::kFakeViewer) + archive);
  const auto result = RunBuilder({"unpack", book, folder / "out"});
  EXPECT_EQ(result.code, kExitBookErrors);
  for (const char* said :
       {"refused the record '../ESCAPED.HTM'", "the record 'XYZ.KUVE' is none the builder makes",
        "a second record named 'A.HTM' was left out",
        "a book built from the folder gets a "
        "different one"}) {
    EXPECT_NE(result.err.find(said), std::string::npos) << said << "\n" << result.err;
  }
  // Neither the escaping name nor XYZ.KUVE leaves a file, while the outline is written in spite of
  // its complaint.
  EXPECT_EQ(testing_support::ListFolder(folder / "out"),
            (std::vector<std::string>{"A.HTM", "book.ini", "toc.txt"}));
  EXPECT_EQ(testing_support::ReadFile(folder / "out/A.HTM"), "first");
}

// Captions that only some outline lines can carry.
TEST(TocOutlineWriter, WritesWhatTheParserReadsBackAndNamesWhatItCannot) {
  // A line is parted at its last bar, so "A | B | a.htm" keeps a bar in the caption. A caption
  // with a bar but no page needs a closing bar, or "with bar" would be taken for the page. A
  // leading "#", a leading space or a bar inside the page name would each be read as something
  // else, so those are reported.
  struct Case {
    const char* caption;
    const char* page;
    const char* line;  // empty when the outline cannot say it
  };
  const Case cases[] = {
      {"Plain", "a.htm", "Plain | a.htm\n"},
      {"A | B", "a.htm", "A | B | a.htm\n"},
      {"Heading | with bar", "", "Heading | with bar |\n"},
      {"Heading", "", "Heading\n"},
      {"# not a comment", "a.htm", ""},
      {" padded", "a.htm", ""},
      {"Bar in page", "a|b.htm", ""},
  };
  for (const Case& each : cases) {
    TocTree tree;
    auto node = std::make_unique<TocNode>();
    node->caption = each.caption;
    node->data = MakeTocNodeData(each.caption, each.page);
    tree.top_level.push_back(std::move(node));
    const WrittenOutline written = TocTreeToOutline(tree);
    if (*each.line != '\0') {
      EXPECT_EQ(written.text, each.line) << each.caption;
      EXPECT_TRUE(written.problems.empty()) << each.caption;
    } else {
      EXPECT_EQ(written.problems.size(), 1u) << each.caption;
    }
  }
}

// Makes a chain of 201 nodes, N0 to N199 and a leaf, each the only child of the one before.
TEST(TocOutlineWriter, LeavesOutNodesDeeperThanAnOutlineNests) {
  TocTree tree;
  tree.top_level.push_back(std::make_unique<TocNode>());
  TocNode* at = tree.top_level.back().get();
  for (int depth = 0; depth < 200; ++depth) {
    at->caption = "N" + std::to_string(depth);
    at->data = MakeTocNodeData(at->caption, "");
    at->children.push_back(std::make_unique<TocNode>());
    // The child is owned by `children`, and `parent` points back without owning. `at` then moves
    // to the new, still empty node, which the next round fills in.
    at->children.back()->parent = at;
    at = at->children.back().get();
  }
  at->caption = "leaf";
  const WrittenOutline written = TocTreeToOutline(tree);
  // One problem for the whole branch that is cut off, not one for each of the hundred nodes in it.
  // N100 is the 101st level and the last one written.
  EXPECT_EQ(written.problems.size(), 1u);
  EXPECT_NE(written.text.find("N100\n"), std::string::npos);
  EXPECT_EQ(written.text.find("N101"), std::string::npos);
}

}  // namespace
}  // namespace ebook
