#include "viewer/rules/windows_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace ebook {
namespace {

namespace fs = std::filesystem;

TEST(FillPlaceholders, DriveThenWindowsEveryOccurrence) {
  struct Case {
    const char* argument;
    const char* drive;
    const char* windows;
    const char* filled;
  };
  const std::vector<Case> cases = {
      {"$DRV$\\BOOKS\\A.PDF", "/media/usb", "", "/media/usb\\BOOKS\\A.PDF"},
      {"$WIN$\\README.TXT", "/media/usb", "", "\\README.TXT"},
      {"$DRV$$DRV$|$WIN$$WIN$", "d", "w", "dd|ww"},
      // What the drive stands for is put in as it is, after the argument was upper-cased.
      {"$DRV$/X", "/Media/Usb", "", "/Media/Usb/X"},
      // A drive that itself reads "$WIN$" is filled in again: the order is fixed.
      {"$DRV$", "$WIN$", "C:", "C:"},
      {"$DRV", "d", "w", "$DRV"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaceholders(c.argument, c.drive, c.windows), c.filled) << c.argument;
}

TEST(IsWebAddress, SchemesOfTwoOrMoreLetters) {
  for (const char* address :
       {"HTTPS://EXAMPLE.COM/A", "MAILTO:A@B.C", "http://x", "SVN+SSH://H", "AB:rest"}) {
    EXPECT_TRUE(IsWebAddress(address)) << address;
  }
  for (const char* path :
       {"C:\\DOCS\\A.TXT", "C:", "\\README.TXT", "README.TXT", "1A:X", "A B:X", "/TMP/A:B", ""}) {
    EXPECT_FALSE(IsWebAddress(path)) << path;
  }
}

TEST(LocalPathOf, BackslashesDrivesAndRelativePaths) {
  struct Case {
    const char* windows_path;
    const char* local;
  };
  const std::vector<Case> cases = {
      {"C:\\DOCS\\A.TXT", "/DOCS/A.TXT"},
      {"\\README.TXT", "/README.TXT"},
      {"/media/usb\\BOOKS\\A.PDF", "/media/usb/BOOKS/A.PDF"},
      {"README.TXT", "/opt/book/README.TXT"},
      {"C:MANUAL.PDF", "/opt/book/MANUAL.PDF"},  // drive-relative: from the book's folder
      {"..\\OTHER\\B.HTM", "/opt/OTHER/B.HTM"},
      {"C:\\..\\..\\X", "/X"},
      {"C:", "/opt/book/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocalPathOf(c.windows_path, "/opt/book"), c.local) << c.windows_path;
}

class OnDisk : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ebook-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "Books" / "sub");
    std::ofstream(root_ / "Books" / "a.pdf") << "a";
    std::ofstream(root_ / "README.TXT") << "r";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string At(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
};

TEST_F(OnDisk, PathsAreFoundWithoutRegardToCase) {
  EXPECT_EQ(ExistingPathIgnoringCase(At("BOOKS/A.PDF")), At("Books/a.pdf"));
  EXPECT_EQ(ExistingPathIgnoringCase(At("README.TXT")), At("README.TXT"));
  EXPECT_EQ(ExistingPathIgnoringCase(At("BOOKS/SUB")), At("Books/sub"));
  // Matched from the root folder on, as a path written in capitals from its drive on is.
  std::string capitals = At("Books/a.pdf");
  for (char& c : capitals) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  EXPECT_EQ(ExistingPathIgnoringCase(capitals), At("Books/a.pdf"));
  // Nothing matches: the path goes on as written, for the opener to fail on.
  EXPECT_EQ(ExistingPathIgnoringCase(At("BOOKS/NONE.PDF")), At("BOOKS/NONE.PDF"));
}

TEST_F(OnDisk, OpenTargetsFromPlaceholdersAndRelativePaths) {
  const std::string book_folder = At("Books");
  const OpenPlace place{book_folder, root_.string(), ""};
  struct Case {
    std::string argument;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"$DRV$\\BOOKS\\A.PDF", At("Books/a.pdf")},
      {"A.PDF", At("Books/a.pdf")},
      {"..\\README.TXT", At("README.TXT")},
      {"C:" + At("BOOKS\\A.PDF"), At("Books/a.pdf")},
      {"HTTPS://EXAMPLE.COM/$DRV$", "HTTPS://EXAMPLE.COM/" + root_.string()},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenTargetOf(c.argument, place), c.target) << c.argument;
}

TEST(MountPointOf, WalksUpUntilTheDeviceChanges) {
  EXPECT_EQ(MountPointOf("/"), "");
  // A folder outside the root's device ends at its own mount point.
  struct stat root {
  }, proc{};
  ASSERT_EQ(stat("/", &root), 0);
  if (stat("/proc/self", &proc) == 0 && proc.st_dev != root.st_dev) {
    EXPECT_EQ(MountPointOf("/proc/self/fd"), "/proc");
    EXPECT_EQ(MountPointOf("/proc/"), "/proc");
  }
  // Whatever holds the temporary folder is a prefix of it.
  const std::string temp = fs::temp_directory_path().string();
  EXPECT_TRUE(temp.starts_with(MountPointOf(temp))) << MountPointOf(temp);
  EXPECT_EQ(MountPointOf("/no/such/folder"), "");
}

}  // namespace
}  // namespace ebook
