// Book files mapped instead of read: the same bytes, one mapping for the running program, and a
// file cut shorter while mapped reads as damaged data instead of ending the program.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/file_mapping.h"
#include "os/os_files.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/exe_image.h"

namespace ebook {
namespace {

class MappedBook : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "mapped-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(MappedBook, HoldsTheFileAndFindsItsRecords) {
  Bytes book = "not a program, so the region starts at byte 0";
  AppendRecord(book, "XSE1.KUVE", "[cSettings]");
  AppendRecord(book, "1.HTM", "page");
  const ArchiveImage image = LoadArchiveImage(Write("book", book));
  EXPECT_EQ(image.bytes(), book);
  EXPECT_FALSE(image.mapped_path().empty());
  Bytes page;
  image.get_record("1.htm", page);
  EXPECT_EQ(page, "page");

  EXPECT_TRUE(LoadArchiveImage(Write("empty", "")).empty());
  EXPECT_THROW(LoadArchiveImage(folder_.string()), EFOpenError);
}

TEST_F(MappedBook, AFileCutShorterReadsAsDamagedDataNotACrash) {
  // Content deflate cannot shrink, so that the record spans many pages.
  Bytes content(256 * 1024, '\0');
  uint32_t state = 7;
  for (char& c : content) c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
  Bytes book;
  AppendRecord(book, "A.HTM", "first");
  AppendRecord(book, "B.PNG", content);
  const std::string path = Write("book", book);
  const ArchiveImage image = LoadArchiveImage(path);
  Bytes first;
  image.get_record("a.htm", first);  // the index is built while the file is whole
  ASSERT_EQ(first, "first");

  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(book.size() / 2)), 0);
  const size_t cut_before = CutMappingPagesSeen();
  Bytes picture = "<untouched>";
  EXPECT_THROW(image.get_record("b.png", picture), EZDecompressionError);
  EXPECT_EQ(picture, "<untouched>");
  EXPECT_GT(CutMappingPagesSeen(), cut_before);
  EXPECT_EQ(image.bytes().back(), '\0');  // past the cut: zeros, where the end marker was
}

TEST(LoadExeImage, MapsTheRunningProgramOnceAndKeepsIt) {
  ExeImage() = ArchiveImage();
  LoadExeImage();
  const char* first = ExeImage().bytes().data();
  LoadExeImage();  // the splash's load: the same mapping, no second copy
  EXPECT_EQ(ExeImage().bytes().data(), first);
  EXPECT_EQ(ExeImage().mapped_path(), kProgramLink);
  ExeImage() = ArchiveImage("#1!#X.HTM\xB6", 0);
  LoadExeImage();  // an image of another origin is replaced
  EXPECT_EQ(ExeImage().mapped_path(), kProgramLink);
  ExeImage() = ArchiveImage();
}

}  // namespace
}  // namespace ebook
