// A folder built into a book reads back, record by record, through the viewer's own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/book_build.h"
#include "units/archive_image.h"
#include "units/exe_image.h"
#include "units/memory_stream.h"
#include "units/record_walk.h"

namespace ebook {
namespace {

using testing_support::FolderFiles;
using testing_support::ReadFile;
using testing_support::TempFolder;

// Gives each test its own sample folder and viewer. A test may change the folder before it calls
// Build(), then opens the written file with LoadArchiveImage, so that what is checked is what a
// reader finds and not what the builder meant to write.
class BuiltBook : public testing::Test {
 protected:
  void SetUp() override {
    files_ = testing_support::SampleFolder();
    testing_support::WriteFiles(folder_ / "book", files_);
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
  }

  // Builds the folder and returns the book's bytes; fails the test on any error.
  Bytes Build(const std::string& name = "out.book") {
    Diagnostics diagnostics;
    const bool built =
        BuildBook({folder_ / "book", folder_ / name, folder_ / "viewer"}, diagnostics);
    // Each diagnostic fails the test, whatever its severity, so a test that builds through here
    // also demands a build without warnings. The failures are not fatal: the file is still read
    // and returned.
    for (const Diagnostic& d : diagnostics.all()) ADD_FAILURE() << FormatDiagnostic(d);
    EXPECT_TRUE(built);
    return ReadFile(folder_ / name);
  }

  static Bytes Record(const ArchiveImage& image, const std::string& name) {
    // The result of get_record is not looked at: a missing record shows by this text being left in
    // place. That keeps it apart from an empty record, which gives "".
    Bytes data = "<absent>";
    image.get_record(name, data);
    return data;
  }

  TempFolder folder_;
  FolderFiles files_;
};

TEST_F(BuiltBook, IsTheViewerWithEveryRecordBehindIt) {
  const Bytes book = Build();
  // The viewer's bytes open the book unchanged and the records follow them. A wrong start is fatal
  // here, since the record checks would tell nothing more.
  ASSERT_EQ(book.substr(0, testing_support::kFakeViewer.size()), testing_support::kFakeViewer);
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");

  EXPECT_EQ(Record(image, "XSE1.KUVE"), files_["book.ini"]) << "settings byte for byte";
  EXPECT_EQ(Record(image, "XSEI.KUVE"), "2") << "seconds as bare digits";
  EXPECT_EQ(Record(image, "XSE0.KUVE"), files_["splash/picture.bmp"]);
  EXPECT_EQ(Record(image, "LOGO.KUVE"), files_["toolbar/logo.bmp"]);
  EXPECT_EQ(Record(image, "B1.KUVE"), files_["toolbar/back.bmp"]);
  EXPECT_EQ(Record(image, "B10.KUVE"), files_["toolbar/content.bmp"]);
  EXPECT_EQ(Record(image, "B2.KUVE"), "<absent>") << "no next.bmp in the folder";

  // Pages are found the way pages ask for them, in any letter case of a-z.
  EXPECT_EQ(Record(image, "index.htm"), files_["index.htm"]);
  // Records are stored under upper-case names, here GUIDE/READING.HTM, so the letter case of the
  // request must not matter.
  EXPECT_EQ(Record(image, "guide/reading.htm"), files_["guide/Reading.htm"]);
  EXPECT_EQ(Record(image, "Pictures/A.png"), files_["pictures/a.png"]);
  EXPECT_EQ(Record(image, "STYLE.CSS"), files_["style.css"]);

  // The builder's own files are not pages.
  for (const char* own : {"BOOK.INI", "TOC.TXT", "SPLASH/PICTURE.BMP", "SPLASH/SECONDS.TXT",
                          "TOOLBAR/LOGO.BMP", "TOOLBAR/BACK.BMP"}) {
    EXPECT_EQ(Record(image, own), "<absent>") << own;
  }
}

TEST_F(BuiltBook, StoresRecordsInTheFixedOrderWithOneDeflateLevel) {
  Build();
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");
  RecordWalk walk(image);
  WalkedRecord record;
  std::vector<std::string> names;
  while (walk.next(record)) {
    names.emplace_back(record.name);
    // The walk goes from record to record while locate() searches by name. Equal marker offsets
    // show that both ways lead to the same record.
    const auto where = image.locate(record.name);
    ASSERT_TRUE(where);
    EXPECT_EQ(where->marker_offset, record.marker_offset) << record.name;
    // The positions are stored, so that their size is known before the records are deflated; the
    // search index, so that it is read in place.
    const bool stored = record.name == "XPOS.KUVE" || record.name == "XSIX.KUVE";
    // The first two bytes of a zlib stream tell its level: 78 01 stands for the lowest levels,
    // among them level 0, which only stores, and 78 9C for the default level.
    EXPECT_EQ(image.bytes().substr(where->data_begin, 2), stored ? "\x78\x01" : "\x78\x9C")
        << record.name;
  }
  // The sample is too small to be worth a search index: its record is there, empty.
  EXPECT_EQ(names, (std::vector<std::string>{"XPOS.KUVE", "XLST.KUVE", "XSE1.KUVE", "XTOC.KUVE",
                                             "XSE0.KUVE", "XSEI.KUVE", "LOGO.KUVE", "B1.KUVE",
                                             "B10.KUVE", "GUIDE/READING.HTM", "INDEX.HTM",
                                             "PICTURES/A.PNG", "STYLE.CSS", "XSIX.KUVE"}));
  // An absent record would give "<absent>", so this also proves that the record exists.
  EXPECT_EQ(Record(image, "XSIX.KUVE"), "");
}

// "caption(page)[level] {children}" for every node, so the whole shape compares at once.
std::string Describe(const std::vector<std::unique_ptr<TocNode>>& nodes) {
  // Siblings are parted by a blank and children stand in braces behind their parent, so a node at
  // the wrong depth changes the text even when its level number is right.
  std::string out;
  for (const auto& node : nodes) {
    if (!out.empty()) out += ' ';
    out += node->caption;
    // A heading without a page, such as Guide in the sample, has no page name and gets no
    // parentheses: "Guide[0]{...}".
    if (const auto page = TocPageName(node->data)) out += "(" + *page + ")";
    out += "[" + std::to_string(node->level) + "]";
    if (!node->children.empty()) out += "{" + Describe(node->children) + "}";
  }
  return out;
}

// Visits each node before its children, in the order of the outline.
void ForEachNode(const std::vector<std::unique_ptr<TocNode>>& nodes,
                 const std::function<void(const TocNode&)>& visit) {
  for (const auto& node : nodes) {
    visit(*node);
    ForEachNode(node->children, visit);
  }
}

TEST_F(BuiltBook, TableOfContentsLoadsIntoTheOutlinesShape) {
  Build();
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");
  MemoryStream stream;
  StringToStream(Record(image, "XTOC.KUVE"), stream);
  TocTree tree;
  LoadTree(stream, tree);
  // Bytes left over would mean that the builder writes something the viewer's loader does not
  // expect, even if the tree looks right.
  EXPECT_EQ(stream.remaining(), 0u) << "the loader reads the stream to its end";
  EXPECT_EQ(Describe(tree.top_level),
            "Welcome(index.htm)[0] Guide[0]{Reading(guide/Reading.htm)[1] "
            "Deeper[1]{Style(style.css)[2]}} Last(INDEX.HTM)[0]");
  ForEachNode(tree.top_level, [](const TocNode& node) {
    EXPECT_EQ(node.image_index, 0) << node.caption;
    EXPECT_EQ(node.state_index, -1) << node.caption;
    EXPECT_EQ(node.selected_index, 0) << node.caption;
    // The fatal check guards the dereference below. It leaves just this lambda, so the walk goes
    // on to the other nodes.
    ASSERT_TRUE(node.data) << node.caption;
    // The node's data must equal what the viewer's own function makes of the caption and page; a
    // heading without a page counts as one with an empty page name.
    EXPECT_EQ(*node.data, MakeTocNodeData(node.caption, TocPageName(node.data).value_or("")));
  });
}

TEST_F(BuiltBook, SameFolderGivesTheSameBytes) {
  const Bytes first = Build("first.book");
  // Touch the files' times; only content may count.
  testing_support::WriteFiles(folder_ / "book", files_);
  // The second book also has another file name, which must not find its way into the bytes either.
  const Bytes second = Build("second.book");
  EXPECT_EQ(first, second);
}

TEST_F(BuiltBook, IsExecutableAndReplacesAnOlderBookWholly) {
  testing_support::WriteFile(folder_ / "out.book", "an older book, much longer than the viewer");
  const Bytes book = Build();
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "out.book").c_str(), &info), 0);
  // st_mode also carries the file type; the mask keeps the permission bits together with
  // set-user-ID, set-group-ID and sticky, which must all be clear.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(book.find("older book"), Bytes::npos);
  EXPECT_EQ(testing_support::ListFolder(folder_.path()).size(),
            files_.size() + 2)  // the folder's files, the viewer and the one book
      << "no temporary file is left beside the book";
}

TEST_F(BuiltBook, EmptyFilesAndBlanksInNamesAreStored) {
  // These two files join the sample already on disk; files_ itself stays as it was.
  testing_support::WriteFiles(folder_ / "book",
                              {{"my page.htm", "<p>spaced</p>"}, {"empty.txt", ""}});
  Build();
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");
  EXPECT_EQ(Record(image, "My Page.htm"), "<p>spaced</p>");
  // Record() would give "<absent>" if the builder skipped empty files.
  EXPECT_EQ(Record(image, "EMPTY.TXT"), "") << "present, and inflating to nothing";
}

TEST_F(BuiltBook, PicturesHoldingRecordMarkersStillReadBack) {
  // Incompressible bytes are kept as they are by deflate, markers and all.
  Bytes noise;
  // A fixed seed gives the same noise on every run. The top byte is taken because the low bits of
  // such a generator repeat after a short period.
  uint32_t seed = 7;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise += static_cast<char>(seed >> 24);
  }
  // The noise holds two pieces that look like markers, the second with the picture's own name. A
  // reader that searched the data for markers, rather than stepping over it, could report a record
  // FAKE or cut the picture short.
  const Bytes picture = noise + "#1!#FAKE\xB6" + noise + "!2!#PICTURES/NOISE.PNG" + noise;
  testing_support::WriteFiles(folder_ / "book", {{"pictures/noise.png", picture}});
  Build();
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");
  EXPECT_EQ(Record(image, "PICTURES/NOISE.PNG"), picture);
  RecordWalk walk(image);
  WalkedRecord record;
  std::vector<std::string> names;
  while (walk.next(record)) names.emplace_back(record.name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "FAKE"), 0);
  // The 14 records of the plain sample and this one picture; a marker taken for a record would
  // raise the count.
  EXPECT_EQ(names.size(), 15u);
}

TEST_F(BuiltBook, ALinkToAFileIsReadAsTheFile) {
  testing_support::WriteFile(folder_ / "elsewhere.htm", "shared page");
  // The target lies outside the book's folder, so its text can get into the book only through the
  // link. The record takes the link's name, SHARED.HTM, not the target's.
  ASSERT_EQ(::symlink((folder_ / "elsewhere.htm").c_str(), (folder_ / "book/shared.htm").c_str()),
            0);
  Build();
  EXPECT_EQ(Record(LoadArchiveImage(folder_ / "out.book"), "SHARED.HTM"), "shared page");
}

TEST_F(BuiltBook, HiddenFilesStayOut) {
  // The name "config" is not hidden itself: a folder that starts with a dot must keep out what
  // lies in it.
  testing_support::WriteFiles(folder_ / "book", {{".git/config", "x"}, {".notes.txt", "y"}});
  Build();
  const ArchiveImage image = LoadArchiveImage(folder_ / "out.book");
  EXPECT_EQ(Record(image, ".GIT/CONFIG"), "<absent>");
  EXPECT_EQ(Record(image, ".NOTES.TXT"), "<absent>");
}

TEST_F(BuiltBook, AFolderWithoutOptionalFilesGivesOnlySettingsAndPages) {
  TempFolder other;
  testing_support::WriteFiles(
      other / "book",
      {{"book.ini", "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=a.htm\r\n"},
       {"a.htm", "a"}});
  Diagnostics diagnostics;
  // Only the viewer comes from the fixture; the folder and the output are this test's own, so
  // nothing of the sample can slip in.
  ASSERT_TRUE(BuildBook({other / "book", other / "b", folder_ / "viewer"}, diagnostics));
  EXPECT_EQ(diagnostics.all().size(), 0u);
  const ArchiveImage image = LoadArchiveImage(other / "b");
  RecordWalk walk(image);
  WalkedRecord record;
  std::vector<std::string> names;
  while (walk.next(record)) names.emplace_back(record.name);
  // Without a table of contents, splash or toolbar files their records are left out altogether,
  // not stored empty. The positions, the list, the settings and the search index are there even
  // so.
  EXPECT_EQ(names, (std::vector<std::string>{"XPOS.KUVE", "XLST.KUVE", "XSE1.KUVE", "A.HTM",
                                             "XSIX.KUVE"}));
  // The list names neither itself nor the page A.HTM, and each name ends with a newline, the last
  // one too.
  EXPECT_EQ(Record(image, "XLST.KUVE"), "XPOS.KUVE\nXSE1.KUVE\nXSIX.KUVE\n")
      << "the internal records the book holds";
}

}  // namespace
}  // namespace ebook
