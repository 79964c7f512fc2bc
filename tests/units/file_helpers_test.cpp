/*
 * Checks text splitting and the helpers that create, write, copy, move and delete files and
 * folders, on the real file system. The file tests share a fixture that gives each a folder of its
 * own, made before the test and removed after it. The checks look at the disk as well as at
 * results and exceptions, and steps within a test build on one another, so their order matters.
 */
#include "units/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "units/errors.h"
#include "units/shell_helpers.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// Empty pieces at the start and in the middle stay when keep_empty is set, but a separator at the
// end adds none: "A\B\" gives A and B. An empty text gives no pieces, an empty separator the whole
// text, and what the list held before is dropped.
TEST(SplitString, Table) {
  struct Case {
    const char* text;
    const char* separator;
    bool keep_empty;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"A\\B\\", "\\", true, {"A", "B"}},
      {"\\A", "\\", true, {"", "A"}},
      {"\\A", "\\", false, {"A"}},
      {"A", "\\", true, {"A"}},
      {"A\\\\B", "\\", true, {"A", "", "B"}},
      {"A\\\\B", "\\", false, {"A", "B"}},
      {"", "\\", true, {}},
      {"a--b--", "--", false, {"a", "b"}},
      {"abc", "", true, {"abc"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list = {"stale"};
    SplitString(c.text, c.separator, list, c.keep_empty);
    EXPECT_EQ(list, c.pieces) << c.text;
  }
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep apart test processes that run at the same time.
    root_ =
        fs::temp_directory_path() / ("ebook-files-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died may have left a folder of this name.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Both slashes separate levels and the last piece is the file's own name, so "A/B\C/D.PNG" makes
// A/B/C and "TOP.HTM" makes no folder.
TEST_F(FilesTest, MakeRecordFoldersCreatesEveryLevel) {
  const std::string folder = root_.string() + "/";
  MakeRecordFolders("A/B\\C/D.PNG", folder);
  MakeRecordFolders("TOP.HTM", folder);
  MakeRecordFolders("IMG/A.PNG", folder);
  EXPECT_TRUE(fs::is_directory(root_ / "A/B/C"));
  EXPECT_TRUE(fs::is_directory(root_ / "IMG"));
  EXPECT_FALSE(fs::exists(root_ / "TOP.HTM"));
}

TEST_F(FilesTest, WriteStringToFileReplacesAndSkipsEmpty) {
  const std::string path = (root_ / "f.htm").string();
  WriteStringToFile("first version", path);
  // Shorter than the first text: written over it without cutting the file, it would read
  // "secondversion".
  WriteStringToFile("second", path);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "second");
  WriteStringToFile("", (root_ / "empty").string());
  EXPECT_FALSE(fs::exists(root_ / "empty"));
}

TEST_F(FilesTest, WriteStringToFileTakesRelativePathsFromTheExecutablesFolder) {
  const std::string name = "ebook-relative-" + std::to_string(::getpid()) + ".txt";
  WriteStringToFile("beside the program", name);
  const fs::path written = fs::path(BookFileFolder()) / name;
  EXPECT_TRUE(fs::exists(written));
  // This file lies outside root_, so TearDown does not reach it.
  fs::remove(written);
}

TEST_F(FilesTest, WriteStringToFileFailureRaisesCannotCreate) {
  const std::string path = (root_ / "no" / "such" / "folder.htm").string();
  try {
    WriteStringToFile("x", path);
    ADD_FAILURE();
  } catch (const EFCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + path);
  }
}

TEST_F(FilesTest, ShellFileOperationOnFolders) {
  fs::create_directories(root_ / "src/sub");
  WriteWholeFile((root_ / "src/sub/a.txt").string(), "a");
  WriteWholeFile((root_ / "plain.txt").string(), "file");
  const std::string src = (root_ / "src").string();

  EXPECT_FALSE(
      ShellFileOperation("DELETE", false, true, true, false, (root_ / "plain.txt").string(), ""));
  EXPECT_TRUE(fs::exists(root_ / "plain.txt"));  // a file, not a folder: the shell is not asked
  EXPECT_FALSE(ShellFileOperation("SHRED", false, true, true, false, src, ""));

  fs::create_directories(root_ / "into");
  EXPECT_TRUE(ShellFileOperation("copy", false, true, true, false, src, (root_ / "into").string()));
  EXPECT_TRUE(fs::exists(root_ / "into/src/sub/a.txt"));
  // into/src is taken by now, and with the first flag true the copy gets the name "src (2)". With
  // the first two flags false, as in the next call, the clash makes the copy fail.
  EXPECT_TRUE(ShellFileOperation("Copy", true, true, true, false, src, (root_ / "into").string()));
  EXPECT_TRUE(fs::exists(root_ / "into/src (2)/sub/a.txt"));
  EXPECT_FALSE(
      ShellFileOperation("COPY", false, false, true, false, src, (root_ / "into").string()));

  EXPECT_TRUE(ShellFileOperation("RENAME", false, true, true, false, (root_ / "into").string(),
                                 (root_ / "renamed").string()));
  EXPECT_TRUE(fs::exists(root_ / "renamed/src/sub/a.txt"));
  EXPECT_TRUE(ShellFileOperation("MOVE", false, true, true, false, (root_ / "renamed").string(),
                                 (root_ / "moved").string()));
  EXPECT_FALSE(fs::exists(root_ / "renamed"));

  EXPECT_TRUE(DeleteFolder(src));
  EXPECT_FALSE(fs::exists(root_ / "src"));
  EXPECT_FALSE(DeleteFolder(src));
}

// Deleting must not follow a link inside the folder: pages and its link go, target stays. A path
// to a file is refused, as DeleteFolder is for folders.
TEST_F(FilesTest, DeleteFolderRemovesALinkNotItsTarget) {
  fs::create_directories(root_ / "target");
  WriteWholeFile((root_ / "target/keep.txt").string(), "keep");
  fs::create_directories(root_ / "pages");
  fs::create_directory_symlink(root_ / "target", root_ / "pages/link");
  EXPECT_TRUE(DeleteFolder((root_ / "pages").string()));
  EXPECT_TRUE(fs::exists(root_ / "target/keep.txt"));
  EXPECT_FALSE(DeleteFolder((root_ / "target/keep.txt").string()));
}

}  // namespace
}  // namespace ebook
