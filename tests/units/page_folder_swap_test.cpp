// The page folder in a temporary folder that other users share: it is refused where they could
// swap it, written only through its descriptor, and its files are judged by that descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/file_descriptor.h"
#include "os/folder_at.h"
#include "private_temp_folder.h"
#include "thrown_message.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/temp_page_folder.h"
#include "without_root_powers.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::PlainUserRun;
using testing_support::RunWithoutRootPowers;
using testing_support::ThrownMessage;

class PageFolderSwap : public PrivateTempFolderTest {
 protected:
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PageFolderSwap, ATemporaryFolderOthersMayWriteWithoutTheStickyBitIsRefused) {
  ASSERT_EQ(::chmod(temp().c_str(), 0777), 0);
  const std::string message = ThrownMessage<EbookError>([] { CreateTempPageFolder(); });
  EXPECT_NE(message.find("lacks the sticky bit"), std::string::npos) << message;
  EXPECT_EQ(Names(temp()), std::vector<std::string>{});

  // The shared /tmp of most systems: others may not rename what the reader makes there.
  ASSERT_EQ(::chmod(temp().c_str(), 01777), 0);
  FileDescriptor fd;
  const std::string folder = CreateTempPageFolder(ClockSeededFolderDraw(), &fd);
  struct stat info {};
  ASSERT_EQ(::fstat(fd.get(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  struct stat named {};
  ASSERT_EQ(::stat(folder.c_str(), &named), 0);
  EXPECT_EQ(named.st_ino, info.st_ino);
}

// Another user renames the fresh folder away and puts a link to a folder of theirs in its place
// before the first page: every page still goes into the folder made, none through the link.
TEST_F(PageFolderSwap, PagesGoIntoTheFolderMadeNeverThroughALinkInItsPlace) {
  ASSERT_EQ(::chmod(temp().c_str(), 0777), 0);
  const fs::path theirs = root_ / "theirs";
  fs::create_directories(theirs);
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  const fs::path pages = temp() / "pages";
  ASSERT_EQ(::mkdir(pages.c_str(), 0700), 0);
  const FileDescriptor fd(::open(pages.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);

  const fs::path moved = temp() / "pages-moved";
  const PlainUserRun swap = RunWithoutRootPowers([&] {
    ASSERT_EQ(::rename(pages.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(theirs.c_str(), pages.c_str()), 0);
  });
  if (swap == PlainUserRun::kUnavailable) GTEST_SKIP() << "no process may give up root's powers";
  ASSERT_EQ(swap, PlainUserRun::kPassed);
  ASSERT_TRUE(fs::is_symlink(pages));

  Bytes book;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "P" + std::to_string(i) + ".HTM";
    AppendRecord(book, name, "<p>page</p>");
    expected.push_back(name);
  }
  AppendRecord(book, "SUB/DEEP.HTM", "<p>deep</p>");
  expected.push_back("SUB");
  std::sort(expected.begin(), expected.end());
  const auto skipped = ExtractPagesInto(ArchiveImage(book, 0), fd.get(), pages.string() + "/", 4);
  EXPECT_TRUE(skipped.empty());
  EXPECT_EQ(Names(theirs), std::vector<std::string>{});
  EXPECT_EQ(Names(moved), expected);
  EXPECT_TRUE(fs::is_regular_file(moved / "SUB" / "DEEP.HTM"));
}

TEST_F(PageFolderSwap, AFileIsBelowTheFolderOnlyAsItsDescriptorReachesIt) {
  const fs::path folder = temp() / "pages";
  fs::create_directories(folder / "SUB");
  std::ofstream(folder / "A.HTM") << "a";
  std::ofstream(folder / "SUB" / "B.HTM") << "b";
  std::ofstream(temp() / "OUT.HTM") << "out";
  fs::create_symlink(temp() / "OUT.HTM", folder / "LINK.HTM");
  fs::create_directory_symlink(temp(), folder / "UP");
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  const std::string base = folder.string() + "/";
  struct Case {
    const char* relative;
    bool below;
  } cases[] = {
      {"A.HTM", true},        {"SUB/B.HTM", true},   {"SUB//B.HTM", true},  {"./A.HTM", true},
      {"LINK.HTM", false},    {"UP/OUT.HTM", false}, {"../OUT.HTM", false}, {"SUB", false},
      {"MISSING.HTM", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsFileBelowFolder(fd.get(), c.relative, base + c.relative), c.below) << c.relative;

  // The folder's path now names another folder with a file of the same name.
  fs::rename(folder, temp() / "away");
  fs::create_directories(folder);
  std::ofstream(folder / "A.HTM") << "other";
  EXPECT_FALSE(IsFileBelowFolder(fd.get(), "A.HTM", base + "A.HTM"));
  EXPECT_FALSE(IsFileBelowFolder(-1, "A.HTM", base + "A.HTM"));
}

}  // namespace
}  // namespace ebook
