#include "units/page_extraction.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "os/file_descriptor.h"
#include "os/os_files.h"
#include "private_temp_folder.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

class PageExtractionTest : public PrivateTempFolderTest {
 protected:
  // A page behind records that are slow to refuse (they inflate past the bound), on one
  // thread: written in archive order, it would come only at the end.
  static Bytes PageBehindSlowRecords() {
    const Bytes bomb = DeflateZlibStream(std::string(kMaxRecordContent + 1, '\0'), 1);
    Bytes bytes;
    AppendRecord(bytes, "XSE1.KUVE", "[cSettings]");
    AppendRecord(bytes, "1.HTM", "one");
    for (int i = 0; i < 3; ++i) AppendRawRecord(bytes, "SLOW" + std::to_string(i) + ".HTM", bomb);
    AppendRecord(bytes, "SUB/LAST.HTM", "the last page");
    return bytes;
  }
  fs::path Folder(const std::string& name) {
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    return folder;
  }
};

TEST_F(PageExtractionTest, AWaitedPageIsWrittenBeforeThePagesAheadOfIt) {
  const ArchiveImage image(PageBehindSlowRecords(), 0);
  // However a link spells it, as a book for a case-blind file system writes them.
  for (const char* asked : {"SUB/LAST.HTM", "sub/last.htm", "./Sub\\Last.htm"}) {
    SCOPED_TRACE(asked);
    const fs::path folder = Folder("pages-" + std::to_string(std::hash<std::string>{}(asked)));
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    PageExtraction extraction(image, fd.get(), folder.string() + "/", 1);
    extraction.wait_for(asked);
    EXPECT_FALSE(extraction.finished()) << "the page waited for the whole book";
    std::string content;
    EXPECT_TRUE(ReadWholeFile((folder / "SUB/LAST.HTM").string(), content));
    EXPECT_EQ(content, "the last page");
    const std::vector<SkippedRecord> skipped = extraction.finish();
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped.front().name, "SLOW0.HTM");
    EXPECT_EQ(extraction.skipped_so_far().size(), 3u);
  }
}

TEST_F(PageExtractionTest, AskingForWhatNoRecordIsWrittenAtWaitsForNothing) {
  const ArchiveImage image(PageBehindSlowRecords(), 0);
  const fs::path folder = Folder("pages");
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  PageExtraction extraction(image, fd.get(), folder.string() + "/", 1);
  for (const char* asked : {"NOPE.HTM", "SUB", "XSE1.KUVE", ""}) {
    extraction.wait_for(asked);
    EXPECT_FALSE(extraction.finished()) << asked;
  }
  extraction.finish();
  extraction.wait_for("SUB/LAST.HTM");  // over: returns at once
}

// Stopped in the middle (the window closes), the extraction ends after the record in hand and
// leaves no thread behind; a waiting reader is let go.
TEST_F(PageExtractionTest, DestroyedInTheMiddleItStopsAfterTheRecordInHand) {
  const ArchiveImage image(PageBehindSlowRecords(), 0);
  const fs::path folder = Folder("pages");
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  {
    PageExtraction extraction(image, fd.get(), folder.string() + "/", 1);
    extraction.wait_for("1.HTM");
  }
  EXPECT_TRUE(fs::exists(folder / "1.HTM"));
  EXPECT_FALSE(fs::exists(folder / "SUB/LAST.HTM"));
}

// Pages asked for while the records are still being found are written at once, as a look-up finds
// them; one that shares its path with another record is taken away again, and the folder comes
// out as from one writer in archive order. The book is a sparse file with 256 MB of zero pages
// before its last records, so that the asking comes first.
TEST_F(PageExtractionTest, PagesWrittenEarlyGiveTheTreeOfOneWriter) {
  const fs::path book = root_ / "sparse.book";
  {
    Bytes front;
    AppendRecord(front, "1.HTM", "one");
    AppendRecord(front, "A/B.HTM", "under A");
    AppendRecord(front, "A", "a file where a folder is");
    front += "#1!#ZEROS.KUVE\xB6";
    Bytes back = "#0!#ZEROS.KUVE";
    AppendRecord(back, "LAST.HTM", "last");
    AppendRecord(back, "1.HTM", "a second page one");
    std::ofstream out(book, std::ios::binary);
    out.write(front.data(), static_cast<std::streamsize>(front.size()));
    out.seekp(static_cast<std::streamoff>(front.size() + (size_t{256} << 20)));
    out.write(back.data(), static_cast<std::streamsize>(back.size()));
    ASSERT_TRUE(out.good());
  }
  const ArchiveImage image = LoadArchiveImage(book.string());
  const fs::path folder = Folder("pages");
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  PageExtraction extraction(image, fd.get(), folder.string() + "/", 2, {}, true);
  for (const char* asked : {"a", "1.htm", "last.htm"}) extraction.want(asked);
  extraction.write_all();
  const std::vector<SkippedRecord> skipped = extraction.finish();
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].name, "A");
  EXPECT_EQ(skipped[0].reason, "its file cannot be written (Is a directory)");
  for (const auto& [file, content] : std::vector<std::pair<std::string, std::string>>{
           {"1.HTM", "one"}, {"A/B.HTM", "under A"}, {"LAST.HTM", "last"}}) {
    std::string read;
    EXPECT_TRUE(ReadWholeFile((folder / file).string(), read)) << file;
    EXPECT_EQ(read, content) << file;
  }
}

}  // namespace
}  // namespace ebook
