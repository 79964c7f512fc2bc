// Records read, deflated on several threads and written as they come give the book that deflating
// them one after another gives, and a build that fails on the way leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/book_build.h"
#include "ebook-build/record_compression.h"
#include "units/archive_format.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/record_positions_writer.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

using testing_support::FolderFiles;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::TempFolder;

const Bytes kSettings =
    "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=HOME.TXT\r\n";

// Bytes deflate cannot shrink, so that it keeps them as they are, markers and all.
Bytes Noise(size_t size, uint32_t seed) {
  Bytes out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out += static_cast<char>(seed >> 24);
  }
  return out;
}

// Text that deflates about as pages do, of `size` bytes.
Bytes Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ", "reader ",      "opens ", "a ",     "page ",
                                       "of ",  "<b>book</b> ", "and ",   "links ", "<p>\n"};
  Bytes out;
  while (out.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    out += kWords[(seed >> 24) % 10];
  }
  out.resize(size);
  return out;
}

// The book as the builder made it before records were streamed: the viewer, then each record
// deflated and appended one after another, the settings first and the pages sorted by name.
// Page names here are upper case already, so they are their own record names.
Bytes OneAfterAnother(const FolderFiles& pages) {
  Bytes book = testing_support::kFakeViewer;
  const Bytes internal_list = "XPOS.KUVE\nXSE1.KUVE\nXSIX.KUVE\n";
  std::vector<RawRecord> records{{"XLST.KUVE", CompressRecord("XLST.KUVE", internal_list)},
                                 {"XSE1.KUVE", CompressRecord("XSE1.KUVE", kSettings)}};
  for (const auto& [name, content] : pages)
    records.push_back({name, CompressRecord(name, content)});
  // The positions of all records first, the search index of the pages last, where it is worth its
  // room.
  AppendRecordsWithSearchIndex(book, std::move(records));
  return book;
}

struct FolderCase {
  const char* what;
  FolderFiles pages;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.what;
}

FolderFiles ManySmall() {
  FolderFiles pages;
  for (uint32_t i = 0; i < 300; ++i) {
    pages["P" + std::to_string(1000 + i) + ".TXT"] = Text(i * 37 % 3000, i);
  }
  pages["EMPTY.TXT"] = "";
  pages["HOME.TXT"] = "the first page";
  return pages;
}

FolderFiles Mixed() {
  FolderFiles pages = ManySmall();
  pages["BIG.TXT"] = Text(1 << 20, 99);
  pages["PICTURES/NOISE.PNG"] = Noise(200000, 5);
  pages["PICTURES/MARKED.PNG"] =
      Noise(4000, 6) + "#1!#FAKE\xB6" + Noise(4000, 7) + "!2!#PICTURES/MARKED.PNG" + Noise(90, 8);
  return pages;
}

// Every book has the page its settings name as home.
FolderFiles WithHome(FolderFiles pages) {
  pages["HOME.TXT"] = "the first page";
  return pages;
}

std::vector<FolderCase> FolderCases() {
  return {
      {"the home page alone", WithHome({})},
      {"one page", WithHome({{"INDEX.TXT", Text(5000, 1)}})},
      {"many small pages", ManySmall()},
      {"one large page", WithHome({{"LARGE.TXT", Text(2 << 20, 2)}})},
      // Deflate keeps the markers of incompressible bytes at every level: all of them are tried
      // before the blocks are cut inside the markers.
      {"pictures holding record markers",
       WithHome({{"A.PNG", Noise(3000, 3) + "#1!#" + Noise(3000, 4)},
                 {"B.PNG", Noise(3000, 5) + "!2!#B.PNG" + Noise(3000, 6)}})},
      {"many pages of every kind", Mixed()},
  };
}

struct WorkCase {
  const char* what;
  unsigned threads;
  size_t budget;
};

void PrintTo(const WorkCase& c, std::ostream* os) {
  *os << c.what;
}

const WorkCase kWorkCases[] = {
    {"one thread, one record at a time", 1, 1},
    {"more threads than cores, a small budget", 8, 64 << 10},
    {"every core, the builder's own budget", 0, 0},
};

class StreamedBuild : public testing::TestWithParam<std::tuple<FolderCase, WorkCase>> {};

TEST_P(StreamedBuild, GivesTheBookOfRecordsDeflatedOneAfterAnother) {
  const auto& [folder_case, work_case] = GetParam();
  TempFolder folder;
  FolderFiles files = folder_case.pages;
  files["book.ini"] = kSettings;
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  BuildWork work;
  work.threads = work_case.threads;
  work.budget = work_case.budget;
  std::vector<BuildProgress> progress;
  work.progress = [&progress](const BuildProgress& p) { progress.push_back(p); };
  Diagnostics diagnostics;
  ASSERT_TRUE(
      BuildBook({folder / "book", folder / "out.book", folder / "viewer"}, diagnostics, work));
  for (const Diagnostic& d : diagnostics.all()) ADD_FAILURE() << FormatDiagnostic(d);

  const Bytes book = ReadFile(folder / "out.book");
  const Bytes expected = OneAfterAnother(folder_case.pages);
  EXPECT_EQ(book.size(), expected.size());
  EXPECT_TRUE(book == expected) << "the bytes differ";
  // The viewer trusts the positions of the book as written, and its search index where it has
  // one: a large page or many pages are worth it; a page alone is searched in a moment.
  const ArchiveImage image{Bytes(book)};
  EXPECT_TRUE(image.positions_in_use());
  const std::string_view what = folder_case.what;
  const bool indexed = SearchIndex::Open(image).has_value();
  if (what == "one large page" || what.starts_with("many")) {
    EXPECT_TRUE(indexed) << what;
  } else if (what == "the home page alone") {
    EXPECT_FALSE(indexed);
  }

  // One report per record, the last with everything done.
  // The positions, the list of internal records, the settings.
  const size_t records = folder_case.pages.size() + 3;
  ASSERT_EQ(progress.size(), records);
  for (size_t i = 0; i < records; ++i) EXPECT_EQ(progress[i].files_done, i + 1);
  EXPECT_EQ(progress.back().files_total, records);
  EXPECT_EQ(progress.back().bytes_done, progress.back().bytes_total);
  std::vector<std::string_view> names{"XPOS.KUVE", "XLST.KUVE", "XSE1.KUVE"};
  uint64_t bytes = kSettings.size() + std::string_view("XPOS.KUVE\nXSE1.KUVE\nXSIX.KUVE\n").size();
  for (const auto& [name, content] : folder_case.pages) {
    bytes += content.size();
    names.push_back(name);
  }
  names.push_back("XSIX.KUVE");
  bytes += StoredZlibStreamSize(RecordPositionsContentSize(names));
  EXPECT_EQ(progress.back().bytes_total, bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedBuild,
                         testing::Combine(testing::ValuesIn(FolderCases()),
                                          testing::ValuesIn(kWorkCases)));

// The folder's files when nothing was written: the book folder's and the viewer, no book and no
// temporary file beside it.
class FailedStreamedBuild : public testing::Test {
 protected:
  void SetUp() override {
    FolderFiles files = ManySmall();
    files["book.ini"] = kSettings;
    testing_support::WriteFiles(folder_ / "book", files);
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
    testing_support::WriteFile(folder_ / "out.book", "the older book");
    before_ = ListFolder(folder_.path());
  }

  void ExpectNothingWritten() {
    EXPECT_EQ(ListFolder(folder_.path()), before_) << "no temporary file is left";
    EXPECT_EQ(ReadFile(folder_ / "out.book"), "the older book");
  }

  BuildOptions options() { return {folder_ / "book", folder_ / "out.book", folder_ / "viewer"}; }

  TempFolder folder_;
  std::vector<std::string> before_;
};

TEST_F(FailedStreamedBuild, APageTooLargeForARecordAfterManyWrittenOnes) {
  // Sparse: no disk and no memory for its bytes, which are never read.
  {
    const std::string path = folder_ / "book/ZZ.BIN";
    testing_support::WriteFile(path, "");
    std::filesystem::resize_file(path, kMaxRecordContent + 1);
  }
  before_ = ListFolder(folder_.path());
  BuildWork work;
  work.threads = 4;
  work.budget = 16 << 10;
  Diagnostics diagnostics;
  EXPECT_FALSE(BuildBook(options(), diagnostics, work));
  ASSERT_EQ(diagnostics.error_count(), 1u);
  EXPECT_EQ(diagnostics.all().back().path, folder_ / "book/ZZ.BIN");
  EXPECT_NE(diagnostics.all().back().text.find("larger than a record may be"), std::string::npos)
      << diagnostics.all().back().text;
  ExpectNothingWritten();
}

TEST_F(FailedStreamedBuild, AWriteThatFailsHalfWay) {
  // In a child process: the file size limit applies to the whole process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    const struct rlimit limit { 8 << 10, 8 << 10 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Diagnostics diagnostics;
    const bool built = BuildBook(options(), diagnostics);
    const bool named = diagnostics.error_count() == 1 &&
                       diagnostics.all().back().text.find("Cannot create file") == 0 &&
                       diagnostics.all().back().path == folder_ / "out.book";
    ::_exit(!built && named ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the build failed, naming the book";
  ExpectNothingWritten();
}

TEST_F(FailedStreamedBuild, ErrorsOfTheFolderStopItBeforeAnythingIsWritten) {
  testing_support::WriteFile(folder_ / "book/toolbar/unknown.bmp", "x");
  before_ = ListFolder(folder_.path());
  Diagnostics diagnostics;
  EXPECT_FALSE(BuildBook(options(), diagnostics));
  EXPECT_EQ(diagnostics.error_count(), 1u);
  ExpectNothingWritten();
}

}  // namespace
}  // namespace ebook
