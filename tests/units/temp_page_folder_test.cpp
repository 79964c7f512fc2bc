/*
 * Builds small book archives in memory and checks what extraction leaves on disk and which records
 * it reports as skipped. Tests append records to a Bytes buffer, wrap it in an ArchiveImage, and
 * then take one of two routes. ExtractAllRecords reads the process-wide ExeImage(), which must be
 * set first, and makes its own folder with a marker file in it. ExtractPagesInto takes an image
 * and a folder that the test has created, with a slash at the end of its path. The tests of a full
 * disk run the extraction in a child process and inspect the folder from the parent afterwards.
 */
#include "units/temp_page_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "private_temp_folder.h"
#include "thrown_message.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/path_collision_chains.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

namespace fs = std::filesystem;

class TempPageFolderTest : public PrivateTempFolderTest {
 protected:
  static std::string Read(const fs::path& path) {
    std::string bytes;
    // EXPECT rather than ASSERT: the fatal macros contain a bare return and do not compile in a
    // function that returns a value. After a failed read the test goes on with whatever is in the
    // string.
    EXPECT_TRUE(ReadWholeFile(path.string(), bytes)) << path;
    return bytes;
  }
  // Everything below `folder`, as relative paths.
  static std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // A folder gets a trailing slash, so that an empty folder and a file of the same name give
      // different entries.
      out.push_back(fs::relative(entry.path(), folder).string() +
                    (entry.is_directory() ? "/" : ""));
    }
    // Directory iteration has no defined order. Sorting is by byte value, so expected lists must
    // be written that way: ".ebook-lock" before "1.HTM" before "A/".
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TempPageFolderTest, ExtractsPagesWithTheirFoldersAndSkipsInternalRecords) {
  Bytes bytes;
  AppendRecord(bytes, "XSE1.KUVE", "[cSettings]");
  AppendRecord(bytes, "XTOC.KUVE", "toc");
  AppendRecord(bytes, "1.HTM", "<p>one</p>");
  AppendRecord(bytes, "IMG/A.PNG", "png");
  AppendRecord(bytes, "A\\B/C.PNG", "deep");
  AppendRecord(bytes, "EMPTY.HTM", "");
  // Walked as a page (the extension test is exact), but a lower-case name is never found.
  AppendRecord(bytes, "LOWER.kuve", "not found by the lookup");
  ExeImage() = ArchiveImage(bytes, 0);

  // The old content must be replaced, not appended to.
  std::string base_url = "overwritten";
  ExtractAllRecords(base_url);
  ASSERT_EQ(base_url.back(), '/');
  const fs::path folder(base_url);
  // The URL ends in a slash, so the first parent_path() only strips that slash and the second one
  // steps up to the temporary folder.
  EXPECT_EQ(folder.parent_path().parent_path(), root_ / "tmp");
  unsigned first = 0, second = 0;
  char end = 0;
  const std::string name = folder.parent_path().filename().string();
  // The final %c catches trailing characters: "TMP1-2" converts two fields, "TMP1-2x" three. Since
  // %u also accepts "007", the name is rebuilt from the numbers and compared as well.
  ASSERT_EQ(std::sscanf(name.c_str(), "TMP%u-%u%c", &first, &second, &end), 2) << name;
  EXPECT_EQ(name, "TMP" + std::to_string(first) + "-" + std::to_string(second));  // no leading 0
  EXPECT_LT(first, 30000u);
  EXPECT_LT(second, 20000u);
  // The two upper-case KUVE records, the empty page and the lower-case name leave no file. The
  // backslash in "A\B/C.PNG" has become a folder level, and the marker is there although no record
  // asked for it.
  EXPECT_EQ(Tree(folder), (std::vector<std::string>{".ebook-lock", "1.HTM", "A/", "A/B/",
                                                    "A/B/C.PNG", "IMG/", "IMG/A.PNG"}));
  EXPECT_EQ(Read(folder / "1.HTM"), "<p>one</p>");
  EXPECT_EQ(Read(folder / "A/B/C.PNG"), "deep");

  struct stat info {};
  ASSERT_EQ(::stat(base_url.c_str(), &info), 0);
  // The mask drops the file type bits. With 0700 no other ordinary user can list or enter the
  // folder that holds the book's pages.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_TRUE(RemoveTempPageFolder(base_url));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(RemoveTempPageFolder(base_url));  // already gone
}

// A folder is made and marked even when no record is a page, so callers get a usable base URL in
// this case too.
TEST_F(TempPageFolderTest, BookWithoutPagesGivesAnEmptyFolder) {
  Bytes bytes;
  AppendRecord(bytes, "XSE1.KUVE", "[cSettings]");
  ExeImage() = ArchiveImage(bytes, 0);
  std::string base_url;
  ExtractAllRecords(base_url);
  EXPECT_EQ(Tree(base_url), std::vector<std::string>{".ebook-lock"});
  EXPECT_TRUE(RemoveTempPageFolder(base_url));
}

TEST_F(TempPageFolderTest, AnExistingNameIsDrawnAgainNotReused) {
  fs::create_directory(root_ / "tmp" / "TMP1-1");
  WriteWholeFile((root_ / "tmp" / "TMP1-1" / "planted.htm").string(), "planted");
  int draws = 0;
  // The function passed in replaces the source of the two numbers. The first draw gives TMP1-1,
  // which exists already, and the second gives TMP2-0.
  const std::string folder = CreateTempPageFolder([&draws] {
    ++draws;
    return draws == 1 ? std::make_pair(1u, 1u) : std::make_pair(2u, 0u);
  });
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(folder, (root_ / "tmp" / "TMP2-0").string() + "/");
  // The planted file must not show up here: the result is a fresh folder, not the existing one
  // under another number.
  EXPECT_EQ(Tree(folder), std::vector<std::string>{".ebook-lock"});
  EXPECT_TRUE(RemoveTempPageFolder(folder));
}

TEST_F(TempPageFolderTest, AnUncreatableFolderRaisesCannotCreate) {
  setenv("TMPDIR", (root_ / "missing" / "deeper").c_str(), 1);
  // The parent folder is missing, so creation fails for a reason other than a taken name. The draw
  // gives the same pair each time, so code that drew again after every kind of failure would never
  // return.
  EXPECT_EQ(ThrownMessage<EFCreateError>(
                [] { CreateTempPageFolder([] { return std::make_pair(12u, 34u); }); }),
            "Cannot create file " + (root_ / "missing" / "deeper" / "TMP12-34").string());
}

TEST_F(TempPageFolderTest, NamesThatWouldLeaveTheFolderAreNotWritten) {
  Bytes bytes;
  // The names cover both kinds of leading slash, drive letters in either case, climbing out
  // directly or after going down one folder, and names whose last piece is empty or a dot and so
  // names no file.
  for (const char* name : {"/ABS.HTM", "\\ABS2.HTM", "C:\\WIN.HTM", "c:rel.htm", "../UP.HTM",
                           "A/../../UP2.HTM", "A\\..\\..\\UP3.HTM", "DIR/", "."}) {
    AppendRecord(bytes, name, "evil");
  }
  // This piece has 304 bytes, more than the 255 that common Linux file systems allow for one name.
  AppendRecord(bytes, std::string(300, 'L') + ".HTM", "too long a piece");
  std::string deep;
  // Each piece is short enough by itself, but 40 times 201 bytes make 8040, beyond Linux's path
  // limit of 4096.
  for (int i = 0; i < 40; ++i) deep += std::string(200, 'D') + "/";
  AppendRecord(bytes, deep + "DEEP.HTM", "too long a path");
  AppendRecord(bytes, "GOOD.HTM", "good");
  const fs::path folder = root_ / "tmp" / "pages";
  fs::create_directories(folder);
  ExtractPagesInto(ArchiveImage(bytes, 0), folder.string() + "/");
  // The tree is taken from root_, not from the page folder, so that a page written one level up,
  // such as tmp/UP.HTM, would be seen. It also shows that refused names leave no empty folders
  // behind.
  EXPECT_EQ(Tree(root_), (std::vector<std::string>{"tmp/", "tmp/pages/", "tmp/pages/GOOD.HTM"}));
}

TEST(IsExtractableRecordName, Table) {
  struct Case {
    const char* name;
    bool extractable;
  };
  // A colon counts only after a single leading letter: "X:Y.HTM" is refused but "9:A.HTM" is an
  // ordinary name. A dot piece may stand in the middle, as in "A/./B.HTM", but not at the end, and
  // "..." is a plain file name.
  const std::vector<Case> cases = {
      {"1.HTM", true},       {"IMG/A.PNG", true},    {"IMG\\A.PNG", true},
      {"A B/C D.HTM", true}, {"...", true},          {"A/./B.HTM", true},
      {"X:Y.HTM", false},    {"/ETC/PASSWD", false}, {"\\\\SERVER\\S", false},
      {"..", false},         {"A/..", false},        {"../A", false},
      {"", false},           {"A/", false},          {".", false},
      {"9:A.HTM", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExtractableRecordName(c.name), c.extractable) << c.name;
  // The length is passed explicitly because a string built from the bare literal would stop at the
  // NUL and test just "A".
  EXPECT_FALSE(IsExtractableRecordName(std::string("A\0B.HTM", 7)));  // the system would write "A"
}

// One record that cannot be written never costs the others: each is left out with its reason.
TEST_F(TempPageFolderTest, RecordsThatCannotBeWrittenAreSkippedAndTheRestIsWritten) {
  const std::string nul_name("N\0UL.HTM", 8);
  const Bytes deflated = DeflateZlibStream(std::string(2000, 'p') + "the end");
  // The order of the entries matters. "A" must be a file before "A/B.HTM" needs it as a folder,
  // and "C/D.HTM" must have created folder "C" before a file of that name is tried.
  const struct Record {
    std::string name;
    std::string content;  // deflated unless raw
    bool raw;
    const char* skipped_because;  // nullptr: written
  } records[] = {
      {"0CORRUPT.HTM", "not a zlib stream", true, "its data cannot be inflated (data error)"},
      {"1TRUNCATED.HTM", deflated.substr(0, deflated.size() / 2), true,
       "its data cannot be inflated (buffer error)"},
      {"A", "a file where a folder is needed", false, nullptr},
      {"A/B.HTM", "under a file", false, "its file cannot be written (Not a directory)"},
      {"C/D.HTM", "in a folder", false, nullptr},
      {"C", "a file where the folder is", false, "its file cannot be written (Is a directory)"},
      {nul_name, "the system would write N", false, "its name holds a NUL byte"},
      {"../UP.HTM", "outside", false, "its name leads outside the page folder"},
      {"GOOD.HTM", "good", false, nullptr},
  };
  Bytes bytes;
  std::vector<SkippedRecord> expected;
  for (const Record& r : records) {
    if (r.raw) {
      AppendRawRecord(bytes, r.name, r.content);
    } else {
      AppendRecord(bytes, r.name, r.content);
    }
    // Collected in the order the records are appended, which is the order in which skipped records
    // are reported, so the two lists can be compared by index.
    if (r.skipped_because != nullptr) expected.push_back({r.name, r.skipped_because});
  }
  const fs::path folder = root_ / "tmp" / "pages";
  fs::create_directories(folder);
  const auto skipped = ExtractPagesInto(ArchiveImage(bytes, 0), folder.string() + "/");
  // Fatal on purpose: the loop below indexes both lists with the same counter.
  ASSERT_EQ(skipped.size(), expected.size());
  for (size_t i = 0; i < skipped.size(); ++i) {
    EXPECT_EQ(skipped[i].name, expected[i].name) << i;
    EXPECT_EQ(skipped[i].reason, expected[i].reason) << expected[i].name;
  }
  // There is no marker in this tree because the test made the folder itself instead of going
  // through CreateTempPageFolder.
  EXPECT_EQ(Tree(folder), (std::vector<std::string>{"A", "C/", "C/D.HTM", "GOOD.HTM"}));
  EXPECT_EQ(Read(folder / "GOOD.HTM"), "good");
}

// A file size limit stands in for a full disk: a write stops part way (EFBIG where a full disk
// gives ENOSPC). The page that did not fit is left out whole; the pages after it are written.
TEST_F(TempPageFolderTest, APageTheDiskCannotHoldLeavesNoPartOfItBehind) {
  Bytes bytes;
  AppendRecord(bytes, "BIG.HTM", std::string(64 * 1024, 'x'));
  AppendRecord(bytes, "SMALL.HTM", "small");
  const fs::path folder = root_ / "tmp" / "pages";
  fs::create_directories(folder);
  const ArchiveImage image(bytes, 0);
  const auto extract_with_little_room = [&] {
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with EFBIG, which the extraction can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, and an unprivileged process cannot raise it again. That is
    // harmless here because it happens in the child.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto skipped = ExtractPagesInto(image, folder.string() + "/");
    for (const SkippedRecord& record : skipped)
      std::fprintf(stderr, "skipped %s: %s\n", record.name.c_str(), record.reason.c_str());
    const bool as_expected = skipped.size() == 1 && skipped[0].name == "BIG.HTM" &&
                             skipped[0].reason == "its file cannot be written (File too large)";
    // _Exit runs no destructors or exit handlers, so the child cannot clean up the folder that the
    // parent still has to inspect.
    std::_Exit(as_expected ? 0 : 1);
  };
  // EXPECT_EXIT runs the call in a child process, so the signal setting and the size limit do not
  // reach the tests that follow. It matches the text against the child's stderr, hence the
  // printing above.
  EXPECT_EXIT(extract_with_little_room(), testing::ExitedWithCode(0), "skipped BIG.HTM");
  EXPECT_EQ(Tree(folder), (std::vector<std::string>{"SMALL.HTM"}));
}

// What extraction leaves below a folder: every file with its content, every folder as "<folder>".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = fs::relative(entry.path(), folder).string();
    std::string content = "<folder>";
    if (!entry.is_directory()) {
      EXPECT_TRUE(ReadWholeFile(entry.path().string(), content)) << path;
    }
    out[path] = content;
  }
  return out;
}

// Archives where the order of writing decides the outcome: the threads must leave the tree, the
// bytes and the skipped records (in archive order, with their reasons) that one writer going
// through the archive leaves. Pages in shared new subfolders around each case keep every thread
// busy while the case's records are written.
TEST_F(TempPageFolderTest, EveryThreadCountGivesTheTreeAndSkipsOfOneWriter) {
  struct Record {
    std::string name;
    std::string content;  // deflated unless raw
    const char* skipped_because = nullptr;
    bool raw = false;
  };
  struct Case {
    const char* what;
    std::vector<Record> records;
    // Lists files only; the folders above them are derived from these paths when the full
    // expectation is built.
    std::map<std::string, std::string> files;  // besides the shared pages
  };
  constexpr const char* kNotDir = "its file cannot be written (Not a directory)";
  constexpr const char* kIsDir = "its file cannot be written (Is a directory)";
  constexpr const char* kCorrupt = "its data cannot be inflated (data error)";
  constexpr const char* kOutside = "its name leads outside the page folder";
  // One byte over the limit, in a well-formed stream, so that the size is the reason for refusal
  // and not damaged data.
  const std::string too_large_data = DeflateZlibStream(std::string(kMaxRecordContent + 1, '\0'), 1);
  const std::string too_large =
      "it unpacks to more than " + MaxRecordContentText() + ", the most one record may hold";
  // The first of two colliding records takes long to write, so that threads that ignored the order
  // would have written the second one first.
  const std::string slow(8 << 20, 's');
  // Records without a reason must not be reported, even if their content does not survive. In the
  // duplicate case both records yield the first one's content, because a name is looked up and the
  // first match wins. In the next case the three spellings are different record names for one
  // path, so each is written in turn and the last one stays. A corrupt record creates no file,
  // which is why "Q" can still become a folder.
  const std::vector<Case> cases = {
      {"a file, then a folder of its name",
       {{"A", slow}, {"A/B.HTM", "under a file", kNotDir}, {"A/C/D.HTM", "deeper", kNotDir}},
       {{"A", slow}}},
      {"a folder, then a file of its name",
       {{"C/D.HTM", slow}, {"C", "file C", kIsDir}, {"C/E/F.HTM", "in C/E"}},
       {{"C/D.HTM", slow}, {"C/E/F.HTM", "in C/E"}}},
      {"a name given twice: the first record's content",
       {{"DUP.HTM", "first"},
        {"S/DUP.HTM", "first in S"},
        {"DUP.HTM", "second"},
        {"S/DUP.HTM", "second in S"}},
       {{"DUP.HTM", "first"}, {"S/DUP.HTM", "first in S"}}},
      {"two names of one file: the later one's content",
       {{"X\\Y.HTM", slow}, {"X//./Y.HTM", "dotted"}, {"X/Y.HTM", "slash"}},
       {{"X/Y.HTM", "slash"}}},
      {"corrupt and too large records mid-way; a corrupt file leaves its name free",
       {{"P/OK1.HTM", "ok 1"},
        {"P/BAD.HTM", "not a zlib stream", kCorrupt, true},
        {"Q", "not a zlib stream either", kCorrupt, true},
        {"Q/R.HTM", "a folder where the corrupt file was"},
        {"P/HUGE.PNG", too_large_data, too_large.c_str(), true},
        {"P/OK2.HTM", "ok 2"}},
       {{"P/OK1.HTM", "ok 1"},
        {"Q/R.HTM", "a folder where the corrupt file was"},
        {"P/OK2.HTM", "ok 2"}}},
      {"names that leave the folder",
       {{"../UP.HTM", "up", kOutside},
        {"/ABS.HTM", "abs", kOutside},
        {"L/../../UP2.HTM", "up 2", kOutside},
        {"L/IN.HTM", "in"}},
       {{"L/IN.HTM", "in"}}},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    std::map<std::string, std::string> expected_files = c.files;
    std::vector<SkippedRecord> expected_skipped;
    // Runs on across all calls of the lambda below, so no page name occurs twice within a case.
    int page = 0;
    const auto shared_pages = [&](int count) {
      for (int i = 0; i < count; ++i, ++page) {
        // Six folders are shared by all pages, and neighbouring pages go to different ones: page 7
        // becomes F1/G1/P7.HTM, with 259 dots after its text, so lengths differ too.
        const std::string name = "F" + std::to_string(page % 3) + "/G" + std::to_string(page % 2) +
                                 "/P" + std::to_string(page) + ".HTM";
        const std::string content = "page " + std::to_string(page) + std::string(page * 37, '.');
        AppendRecord(bytes, name, content);
        expected_files[name] = content;
      }
    };
    shared_pages(40);
    for (const Record& r : c.records) {
      if (r.raw) {
        AppendRawRecord(bytes, r.name, r.content);
      } else {
        AppendRecord(bytes, r.name, r.content);
      }
      if (r.skipped_because != nullptr) expected_skipped.push_back({r.name, r.skipped_because});
      shared_pages(5);
    }
    std::map<std::string, std::string> expected;
    for (const auto& [path, content] : expected_files) {
      expected[path] = content;
      // Adds each folder above a file: "A/B/C.HTM" gives "A/B" and then "A". The loop ends because
      // the parent of a single relative name is empty.
      for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path())
        expected[up.string()] = "<folder>";
    }
    const ArchiveImage image(bytes, 0);
    // One thread is held to the same expectation as the others, so it confirms the tables above
    // and does not merely serve as a reference run.
    for (const unsigned threads : {1u, 3u, 16u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      const fs::path folder = root_ / "tmp" / ("pages-" + std::to_string(threads));
      // The folder name depends only on the thread count, so the previous case's tree is still
      // there and has to go first.
      fs::remove_all(folder);
      fs::create_directories(folder);
      const auto skipped = ExtractPagesInto(image, folder.string() + "/", threads);
      ASSERT_EQ(skipped.size(), expected_skipped.size());
      for (size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(skipped[i].name, expected_skipped[i].name) << i;
        EXPECT_EQ(skipped[i].reason, expected_skipped[i].reason) << expected_skipped[i].name;
      }
      EXPECT_EQ(Snapshot(folder), expected);
    }
  }
}

// Records that collide on disk stay in archive order; all others are independent.
TEST(PathCollisionChains, LinksSharedPathsAndFoldersOfPaths) {
  const std::vector<std::string_view> names = {
      "A",  "B/C.HTM", "A/D.HTM",      "B\\C.HTM", "E/F.HTM",  "E/G.HTM",
      "AB", "A.B",     "./B//C.HTM/X", "E",        "H/I/J.HTM"};
  // Chains hold indexes into the list, ascending. Record 2 lies below file "A". Records 1 and 3
  // are one path, and 8 would need that path as a folder. Records 4 and 5 do not clash with each
  // other, but 9 names their folder "E" as a file and ties all three together. "AB" and "A.B"
  // merely begin with the same letter as "A" and stay alone.
  EXPECT_EQ(PathCollisionChains(names),
            (std::vector<std::vector<size_t>>{{0, 2}, {1, 3, 8}, {4, 5, 9}, {6}, {7}, {10}}));
  // Both slashes separate pieces, and empty and dot pieces are dropped. The pieces are joined by
  // NUL, which cannot occur in a file name, so different paths cannot give the same key.
  EXPECT_EQ(ResolvedPathKey("./X//Y\\.\\Z"), std::string("X\0Y\0Z", 5));
  EXPECT_TRUE(PathCollisionChains({}).empty());
}

// With pages written on many threads, each page the disk cannot hold is left out whole and the
// others, in the same new folders, are written whole.
TEST_F(TempPageFolderTest, PagesTheDiskCannotHoldLeaveNoPartBehindOnAnyThread) {
  Bytes bytes;
  std::map<std::string, std::string> expected;
  std::string expected_skips;
  for (int i = 0; i < 60; ++i) {
    const std::string folder = "S" + std::to_string(i % 4) + "/";
    const std::string name = folder + "P" + std::to_string(i) + ".HTM";
    // Pages 7, 17, 27, 37, 47 and 57 exceed the limit; the first of them is S3/P7.HTM, since 7 % 4
    // is 3.
    const bool big = i % 10 == 7;
    const std::string content = big ? std::string(64 * 1024, 'x') : "small " + std::to_string(i);
    AppendRecord(bytes, name, content);
    // Cuts "S3/" to "S3", which works because the folder number has one digit. The folder is
    // expected whether or not this page fits.
    expected[folder.substr(0, 2)] = "<folder>";
    if (big) {
      // Joined into one string in archive order, so the comparison in the child also fails if
      // eight threads report the skips in another order.
      expected_skips += name + ": its file cannot be written (File too large)\n";
    } else {
      expected[name] = content;
    }
  }
  const fs::path folder = root_ / "tmp" / "pages";
  fs::create_directories(folder);
  const ArchiveImage image(bytes, 0);
  const auto extract_with_little_room = [&] {
    // Signal dispositions and resource limits belong to the whole process, so setting them once
    // covers the writing threads as well.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string skips;
    for (const SkippedRecord& record : ExtractPagesInto(image, folder.string() + "/", 8))
      skips += record.name + ": " + record.reason + "\n";
    std::fprintf(stderr, "%s", skips.c_str());
    std::_Exit(skips == expected_skips ? 0 : 1);
  };
  EXPECT_EXIT(extract_with_little_room(), testing::ExitedWithCode(0), "S3/P7.HTM");
  // The child's files are still on disk. Comparing contents as well as names shows that no small
  // page was cut short.
  EXPECT_EQ(Snapshot(folder), expected);
}

TEST(SkippedRecordsMessage, NamesEachRecordReadablyAndCountsTheRest) {
  EXPECT_EQ(SkippedRecordsMessage({}), "");
  EXPECT_EQ(SkippedRecordsMessage({{"BAD.HTM", "its data cannot be inflated (data error)"}}),
            "1 page of this book could not be extracted and cannot be shown:\n"
            "BAD.HTM: its data cannot be inflated (data error)");

  std::string umlauts;
  for (int i = 0; i < 50; ++i) umlauts += "\xC3\xBC";  // 100 bytes of UTF-8
  // Control bytes appear as \x and two hex digits, so a line break inside a name cannot split its
  // entry over two lines. UTF-8 bytes are shown as they are, and a long name is cut after
  // kSkippedNameShown bytes and marked with dots.
  EXPECT_EQ(SkippedRecordsMessage({{std::string("A\0B\nC\x7F", 6), "why"}, {umlauts, "long"}}),
            "2 pages of this book could not be extracted and cannot be shown:\n"
            "A\\x00B\\x0AC\\x7F: why\n" +
                umlauts.substr(0, kSkippedNameShown) + "...: long");

  std::vector<SkippedRecord> many;
  for (int i = 0; i < 12; ++i) many.push_back({"P" + std::to_string(i) + ".HTM", "why"});
  const std::string message = SkippedRecordsMessage(many);
  EXPECT_TRUE(message.starts_with("12 pages of this book")) << message;
  // Ten records, P0 to P9, are listed and the remaining two are only counted. The leading line
  // break in the search text ties the match to the start of a line.
  EXPECT_NE(message.find("\nP9.HTM: why\n... and 2 more."), std::string::npos) << message;
  EXPECT_EQ(message.find("P10.HTM"), std::string::npos) << message;
}

TEST_F(TempPageFolderTest, ExtractRecordToFileSkipsEmptyAndAbsentRecords) {
  Bytes bytes;
  AppendRecord(bytes, "E.HTM", "");
  AppendRecord(bytes, "F.HTM", "full");
  ExeImage() = ArchiveImage(bytes, 0);
  // The lookup upper-cases the name it is given, so "e.htm" does find E.HTM. No file appears
  // because the record is empty, while for "absent.htm" there is no record at all.
  ExtractRecordToFile("e.htm", (root_ / "e").string());
  ExtractRecordToFile("absent.htm", (root_ / "absent").string());
  ExtractRecordToFile("f.htm", (root_ / "f").string());
  EXPECT_FALSE(fs::exists(root_ / "e"));
  EXPECT_FALSE(fs::exists(root_ / "absent"));
  EXPECT_EQ(Read(root_ / "f"), "full");
}

}  // namespace
}  // namespace ebook
