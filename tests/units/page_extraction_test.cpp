#include "units/page_extraction.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/file_descriptor.h"
#include "os/os_files.h"
#include "private_temp_folder.h"
#include "units/archive_writer.h"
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

}  // namespace
}  // namespace ebook
