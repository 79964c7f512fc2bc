// list, verify and extract look into a book with the viewer's own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/search_index_writer.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

// Builds the sample book anew for each test through the command line. A failed assertion in SetUp
// keeps the test body from running, so the tests may take the book as present.
class BuiltSample : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
    const auto built =
        RunBuilder({"build", folder_ / "book", "-o", book_, "--viewer", folder_ / "viewer"});
    ASSERT_EQ(built.code, kExitDone) << built.err;
  }
  // Must stay declared before `book_`, whose initialiser uses it: members are initialised in the
  // order of declaration.
  TempFolder folder_;
  const std::string book_ = folder_ / "sample.book";
};

// Each line is the name, the stored size and the inflated size, parted by tabs. The sizes are
// compared with the source files, and the order of the lines is the order of the records in the
// archive.
TEST_F(BuiltSample, ListGivesNameAndBothSizesPerRecord) {
  const auto result = RunBuilder({"list", book_});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> lines;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  size_t at = 0;
  // Splits at newlines. The output must end with one: then `end + 1` equals the size after the
  // last line, and the loop stops without adding an empty line.
  while (at < result.out.size()) {
    const size_t end = result.out.find('\n', at);
    lines.push_back(result.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 14u) << result.out;
  // Ten characters are the nine of the name and the tab, so a longer name with the same beginning
  // would not match.
  EXPECT_EQ(lines[0].substr(0, 10), "XPOS.KUVE\t");
  EXPECT_EQ(lines[1].substr(0, 10), "XLST.KUVE\t");
  EXPECT_EQ(lines[2].substr(0, 10), "XSE1.KUVE\t");
  EXPECT_EQ(lines[2].substr(lines[2].rfind('\t') + 1), std::to_string(files["book.ini"].size()));
  EXPECT_EQ(lines.back().substr(0, 10), "XSIX.KUVE\t");
  // The search index is the last record, which makes the style sheet, the last of the author's
  // files, the one before it.
  const std::string style = lines[lines.size() - 2];
  EXPECT_EQ(style.substr(0, 10), "STYLE.CSS\t");
  const size_t first_tab = style.find('\t');
  const size_t second_tab = style.find('\t', first_tab + 1);
  // The expected stored size comes from compressing the same bytes here, so the test holds only
  // while the builder stores what DeflateZlibStream returns.
  EXPECT_EQ(style.substr(first_tab + 1, second_tab - first_tab - 1),
            std::to_string(DeflateZlibStream(files["style.css"]).size()));
  EXPECT_EQ(style.substr(second_tab + 1), std::to_string(files["style.css"].size()));
}

TEST_F(BuiltSample, VerifyPassesABuiltBook) {
  const auto result = RunBuilder({"verify", book_});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, book_ + ": 14 records, ok\n");
}

TEST_F(BuiltSample, VerifyWarnsOfPositionsThatNoLongerMatch) {
  // A record appended after the build: the positions do not account for it.
  Bytes appended = testing_support::ReadFile(book_);
  // Goes on the end of a copy held in memory; `book_` itself is not touched.
  AppendRecord(appended, "LATE.HTM", "added later");
  const std::string changed = folder_ / "changed.book";
  testing_support::WriteFile(changed, appended);
  const auto result = RunBuilder({"verify", changed});
  // Stale positions are a warning and not an error, since the viewer can do without them, so the
  // exit code stays that of success.
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, changed +
                            ": warning: the positions of the records (XPOS.KUVE) do not match "
                            "the book; the viewer searches it instead\n");
  // Verifying the untouched book again shows that the warning comes from the added record alone.
  EXPECT_EQ(RunBuilder({"verify", book_}).err, "") << "the book as built";
}

// A book of enough pages to be worth its search index, as built and with an index that no longer
// matches: made for fewer bytes than lie before it.
TEST(IndexedBook, VerifyPassesItsSearchIndexAndWarnsOfOneMadeForAnotherBook) {
  TempFolder folder;
  testing_support::FolderFiles files = {
      {"book.ini", "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=p0.txt\r\n"}};
  static const char* const kWords[] = {"reader ", "opens ", "a ", "page ", "of ", "the ", "book "};
  // The seed runs on from page to page, so the pages differ from one another yet are the same on
  // every run. Unsigned arithmetic wraps by definition, which the generator relies on.
  for (uint32_t page = 0, seed = 1; page < 300; ++page) {
    std::string text;
    while (text.size() < 1500) {
      seed = seed * 1664525u + 1013904223u;
      // Picks by the top byte of the seed. The first seed is 1664525 + 1013904223 = 1015568748,
      // whose top byte is 60, and 60 % 7 = 4 picks "of ". A page ends up with 1500 to 1506
      // characters.
      text += kWords[(seed >> 24) % 7];
    }
    files["p" + std::to_string(page) + ".txt"] = text;
  }
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const std::string book = folder / "indexed.book";
  const auto built =
      RunBuilder({"build", folder / "book", "-o", book, "--viewer", folder / "viewer"});
  ASSERT_EQ(built.code, kExitDone) << built.err;
  const auto verified = RunBuilder({"verify", book});
  EXPECT_EQ(verified.code, kExitDone) << verified.err;
  EXPECT_EQ(verified.err, "");
  // The 300 pages and four more records: the settings and those the builder adds.
  EXPECT_EQ(verified.out, book + ": 304 records, ok\n");

  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", files["book.ini"]);
  for (uint32_t page = 0; page < 300; ++page)
    AppendRecord(archive, "P" + std::to_string(page) + ".TXT",
                 files["p" + std::to_string(page) + ".txt"]);
  // Taken before the late record is added. Moving this below the next line would make an index
  // that fits, and the warning would not come.
  const Bytes index = SearchIndexRecordOf(ArchiveImage(archive, 0));
  AppendRecord(archive, "LATE.TXT", "added later");
  const std::string stale = folder / "stale.book";
  // The index goes last, after the late record, so more bytes lie before it than it was made for.
  testing_support::WriteFile(stale, Bytes(testing_support::kFakeViewer) + archive + index);
  const auto warned = RunBuilder({"verify", stale});
  EXPECT_EQ(warned.code, kExitDone) << warned.err;
  EXPECT_EQ(warned.err, stale +
                            ": warning: the search index (XSIX.KUVE) does not match the book; the "
                            "viewer reads every page\n");
}

// The target is two folders deep and neither exists yet, so extract has to create both. Files
// carry the record names in upper case, and the viewer's own records are written out as well, all
// 14 of them. The contents come back inflated, equal to the source files.
TEST_F(BuiltSample, ExtractWritesEveryRecordBelowTheFolder) {
  const auto result = RunBuilder({"extract", book_, folder_ / "out/new"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(testing_support::ListFolder(folder_ / "out/new"),
            (std::vector<std::string>{"B1.KUVE", "B10.KUVE", "GUIDE/READING.HTM", "INDEX.HTM",
                                      "LOGO.KUVE", "PICTURES/A.PNG", "STYLE.CSS", "XLST.KUVE",
                                      "XPOS.KUVE", "XSE0.KUVE", "XSE1.KUVE", "XSEI.KUVE",
                                      "XSIX.KUVE", "XTOC.KUVE"}));
  testing_support::FolderFiles files = testing_support::SampleFolder();
  EXPECT_EQ(testing_support::ReadFile(folder_ / "out/new/GUIDE/READING.HTM"),
            files["guide/Reading.htm"]);
  EXPECT_EQ(testing_support::ReadFile(folder_ / "out/new/XSE1.KUVE"), files["book.ini"]);
}

// Books made by hand, record by record, as only a broken or hostile tool would write them.
class HandMadeBook : public testing::Test {
 protected:
  std::string Write(const Bytes& archive) {
    const std::string path = folder_ / "hand.book";
    testing_support::WriteFile(path, Bytes(testing_support::kFakeViewer) + archive);
    return path;
  }
  TempFolder folder_;
};

// The target lies two levels down on purpose: both names with ".." would land in `x`, still inside
// the temporary folder, where the listing at the end would show them. Backslashes and drive
// letters are refused too, though they part paths only on Windows. A refused record makes the exit
// code an error but does not stop the others from being written.
TEST_F(HandMadeBook, ExtractRefusesNamesThatLeaveTheFolder) {
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[cSettings]");
  AppendRecord(archive, "../ESCAPED.HTM", "out");
  AppendRecord(archive, "A/../../ESCAPED2.HTM", "out");
  AppendRecord(archive, "/TMP/ABSOLUTE.HTM", "out");
  AppendRecord(archive, "..\\BACKSLASHED.HTM", "out");
  AppendRecord(archive, "C:DRIVE.HTM", "out");
  AppendRecord(archive, "SUB/", "no file");
  AppendRecord(archive, "SUB/FINE.HTM", "in");
  const std::string book = Write(archive);
  const auto result = RunBuilder({"extract", book, folder_ / "x/y"});
  EXPECT_EQ(result.code, kExitBookErrors);
  for (const char* refused : {"../ESCAPED.HTM", "A/../../ESCAPED2.HTM", "/TMP/ABSOLUTE.HTM",
                              "..\\BACKSLASHED.HTM", "C:DRIVE.HTM", "SUB/"}) {
    EXPECT_NE(result.err.find(book + ": error: refused the record '" + std::string(refused) + "'"),
              std::string::npos)
        << refused << "\n"
        << result.err;
  }
  // Lists the whole temporary folder and not just the target, so a file that got out of `x/y`
  // would make this fail.
  EXPECT_EQ(testing_support::ListFolder(folder_.path()),
            (std::vector<std::string>{"hand.book", "x/y/SUB/FINE.HTM", "x/y/XSE1.KUVE"}));
  EXPECT_FALSE(PathExists("/TMP/ABSOLUTE.HTM"));
}

TEST_F(HandMadeBook, VerifyFindsRecordsTheViewerCannotRead) {
  Bytes archive;
  AppendRecord(archive, "A.HTM", "first");
  // A raw record stores its bytes as given, without compressing them, so they fail to inflate when
  // read.
  AppendRawRecord(archive, "BROKEN.HTM", "not a zlib stream");
  AppendRecord(archive, "lower.htm", "never found: the lookup upper-cases the request only");
  AppendRecord(archive, "A.HTM", "second");
  // The lookup by name stops at the first A.HTM, so this copy is found corrupt only if verify
  // inflates every record where it lies. It earns both the warning for a repeated name and an
  // error of its own.
  AppendRawRecord(archive, "A.HTM", "a corrupt second copy");
  const std::string book = Write(archive);
  const auto result = RunBuilder({"verify", book});
  EXPECT_EQ(result.code, kExitBookErrors);
  // The whole text is compared, which fixes the order too: findings follow the records through the
  // archive, and the missing settings come last.
  EXPECT_EQ(result.err,
            book + ": error: the record 'BROKEN.HTM' does not inflate: data error\n" + book +
                ": error: the viewer's lookup does not find the record 'lower.htm'\n" + book +
                ": warning: a second record named 'A.HTM'; the viewer reads only the "
                "first one\n" +
                book +
                ": warning: a second record named 'A.HTM'; the viewer reads only the "
                "first one\n" +
                book + ": error: the record 'A.HTM' does not inflate: data error\n" + book +
                ": error: the settings record XSE1.KUVE is missing\n");
  // Faulty and repeated records are counted as well.
  EXPECT_EQ(result.out, book + ": 5 records, faulty\n");
}

// The entry "here.htm" is matched by the record HERE.HTM, so letter case must not matter when
// pages are looked up. Only the other entry may be named, and as a warning it leaves the exit code
// at success.
TEST_F(HandMadeBook, VerifyWarnsOfATableOfContentsNamingMissingPages) {
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[cSettings]");
  TocTree tree;
  for (const char* page : {"here.htm", "gone.htm"}) {
    auto node = std::make_unique<TocNode>();
    node->caption = page;
    node->data = MakeTocNodeData(page, page);
    tree.top_level.push_back(std::move(node));
  }
  AppendRecord(archive, "XTOC.KUVE", WriteTocStream(tree));
  AppendRecord(archive, "HERE.HTM", "here");
  const auto result = RunBuilder({"verify", Write(archive)});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.err.find("warning: the table of contents entry 'gone.htm' names the page "
                            "'gone.htm', which is not in the book"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("'here.htm'"), std::string::npos) << result.err;
}

// An empty archive leaves a file that is only the program. Both commands report that as an error
// instead of showing an empty book.
TEST_F(HandMadeBook, AProgramWithoutBookIsNoBook) {
  const std::string book = Write("");
  for (const char* command : {"verify", "list"}) {
    const auto result = RunBuilder({command, book});
    EXPECT_EQ(result.code, kExitBookErrors) << command;
    EXPECT_EQ(result.err, book + ": error: carries no book: no records follow the program\n")
        << command;
  }
}

TEST_F(HandMadeBook, ListMarksWhatCannotBeRead) {
  Bytes archive;
  // Two bytes that are no zlib stream: the stored size is still known and shown as 2, while "-"
  // takes the place of the inflated size. The good record after it is listed all the same, with
  // its 4 bytes.
  AppendRawRecord(archive, "BAD.HTM", "xx");
  AppendRecord(archive, "GOOD.HTM", "good");
  const std::string book = Write(archive);
  const auto result = RunBuilder({"list", book});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_EQ(result.out, "BAD.HTM\t2\t-\nGOOD.HTM\t" +
                            std::to_string(DeflateZlibStream("good").size()) + "\t4\n");
  EXPECT_NE(result.err.find(book + ": error: the record 'BAD.HTM' does not inflate"),
            std::string::npos);
}

TEST_F(HandMadeBook, ABookThatCannotBeOpenedSaysWhy) {
  // A path that exists but is a folder has to fail with its own cause, different from that of an
  // absent file.
  ASSERT_EQ(::mkdir((folder_ / "folder").c_str(), 0755), 0);
  const struct {
    const char* name;
    const char* cause;
  } cases[] = {{"absent", "No such file or directory"}, {"folder", "Is a directory"}};
  for (const auto& unreadable : cases) {
    for (const char* command : {"list", "verify", "extract"}) {
      std::vector<std::string> args = {command, folder_ / unreadable.name};
      // Extract needs a target folder; the other two commands take the book alone.
      if (std::string(command) == "extract") args.push_back(folder_ / "out");
      const auto result = RunBuilder(args);
      EXPECT_EQ(result.code, kExitBookErrors) << command;
      // The path appears twice, once as the prefix of the message and once inside the text of the
      // failure.
      EXPECT_EQ(result.err, folder_ / unreadable.name + ": error: Cannot open file " +
                                folder_ / unreadable.name + ": " + unreadable.cause + "\n");
    }
  }
}

}  // namespace
}  // namespace ebook
