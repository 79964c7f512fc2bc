#include "units/stale_page_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "private_temp_folder.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "units/page_folder_lock.h"
#include "units/temp_page_folder.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// A process that holds something until it is told to go: a viewer elsewhere on the machine.
class ChildProcess {
 public:
  // Runs `hold` in a child, which then signals readiness and waits; `hold` returns false when it
  // failed, and the child ends at once.
  explicit ChildProcess(const std::function<bool()>& hold) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      if (!hold()) std::_Exit(1);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) std::_Exit(1);
      char ignored;
      [[maybe_unused]] const ssize_t n = ::read(go[0], &ignored, 1);
      std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~ChildProcess() {
    if (go_ >= 0) ::close(go_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool ready() const { return ready_; }
  // Ends the child as a power cut or SIGKILL would: nothing of it runs any more.
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool ready_ = false;
};

// Whether another process could take the lock of `folder`'s marker now.
bool LockIsFree(const fs::path& folder) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open((folder / kPageFolderLockName).c_str(), O_RDONLY | O_CLOEXEC);
    std::_Exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StalePageFoldersTest : public PrivateTempFolderTest {
 protected:
  void SetUp() override {
    PrivateTempFolderTest::SetUp();
    fs::create_directories(root_ / "outside");
  }

  // A folder as a viewer leaves it: its marker, a page, a subfolder, and a link out of it that the
  // removal must not follow.
  fs::path MakePageFolder(const fs::path& folder, bool marked) {
    fs::create_directories(folder / "IMG");
    fs::permissions(folder, fs::perms::owner_all);
    if (marked) {
      EXPECT_TRUE(WriteWholeFile((folder / kPageFolderLockName).string(), "", 0600));
    }
    EXPECT_TRUE(WriteWholeFile((folder / "1.HTM").string(), "page"));
    EXPECT_TRUE(WriteWholeFile((folder / "IMG" / "A.PNG").string(), "png"));
    fs::create_directory_symlink(root_ / "outside", folder / "IMG" / "LINK");
    return folder;
  }
};

TEST(IsPageFolderName, Table) {
  for (const char* name : {"TMP0-0", "TMP1234-567", "TMP29999-19999", "TMP007-1"})
    EXPECT_TRUE(IsPageFolderName(name)) << name;
  for (const char* name : {"TMP-1", "TMP1-", "TMP1", "TMP1-2-3", "tmp1-2", "TMP1-2x", "XTMP1-2",
                           "TMP 1-2", "TMP+1-2", "TMP1-2/", "TMPa-b", ""})
    EXPECT_FALSE(IsPageFolderName(name)) << name;
}

// Only a marked folder of this user whose marker nobody holds goes; everything around it stays
// as it was, and nothing is followed out of the temporary folder.
TEST_F(StalePageFoldersTest, RemovesOnlyMarkedFoldersWhoseLockIsFree) {
  const fs::path stale = MakePageFolder(temp() / "TMP1-2", true);
  const fs::path held = MakePageFolder(temp() / "TMP3-4", true);
  const fs::path unmarked = MakePageFolder(temp() / "TMP5-6", false);
  const fs::path other_name = MakePageFolder(temp() / "TMP7", true);
  const fs::path other_form = MakePageFolder(temp() / "TMP7-8.old", true);
  // A link of the right name to a marked folder elsewhere.
  const fs::path target = MakePageFolder(root_ / "outside" / "target", true);
  fs::create_directory_symlink(target, temp() / "TMP9-10");
  // A marker that is not a plain file.
  const fs::path odd_marker = temp() / "TMP11-12";
  fs::create_directories(odd_marker / kPageFolderLockName);
  // A file of the right name.
  ASSERT_TRUE(WriteWholeFile((temp() / "TMP13-14").string(), "a file"));
  ASSERT_TRUE(WriteWholeFile((root_ / "outside" / "KEEP.HTM").string(), "outside"));

  // flock locks belong to an open file description: a child holds it, as a running viewer does.
  ChildProcess viewer([&] {
    const int fd = ::open((held / kPageFolderLockName).c_str(), O_RDONLY);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
  });
  ASSERT_TRUE(viewer.ready());

  const StalePageFolders result = RemoveStalePageFolders(temp().string());
  EXPECT_EQ(result.removed, std::vector<std::string>{stale.string()});
  EXPECT_TRUE(result.not_removed.empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
  for (const fs::path& kept : {held, unmarked, other_name, other_form, target}) {
    EXPECT_TRUE(fs::exists(kept / "1.HTM")) << kept;
    EXPECT_TRUE(fs::exists(kept / "IMG" / "A.PNG")) << kept;
  }
  EXPECT_TRUE(fs::exists(target / kPageFolderLockName));
  EXPECT_TRUE(fs::is_symlink(temp() / "TMP9-10"));
  EXPECT_TRUE(fs::is_directory(odd_marker / kPageFolderLockName));
  EXPECT_TRUE(fs::exists(temp() / "TMP13-14"));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "KEEP.HTM"));  // the link inside was not followed
}

TEST_F(StalePageFoldersTest, KeepsWhatAnotherUserOwns) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kNobody = 65534;
  const struct Case {
    const char* name;
    bool folder_given, marker_given;
  } cases[] = {{"TMP1-1", true, true}, {"TMP2-2", true, false}, {"TMP3-3", false, true}};
  for (const Case& c : cases) {
    const fs::path folder = MakePageFolder(temp() / c.name, true);
    if (c.folder_given) {
      ASSERT_EQ(::lchown(folder.c_str(), kNobody, kNobody), 0);
    }
    if (c.marker_given) {
      ASSERT_EQ(::lchown((folder / kPageFolderLockName).c_str(), kNobody, kNobody), 0);
    }
  }
  EXPECT_TRUE(RemoveStalePageFolders(temp().string()).removed.empty());
  for (const Case& c : cases) EXPECT_TRUE(fs::exists(temp() / c.name / "1.HTM")) << c.name;
}

// The folder a viewer makes is marked before any page is in it and stays its own while it runs,
// also against a start in this very process; once the viewer has gone, however it went, the next
// start removes it.
TEST_F(StalePageFoldersTest, AViewersFolderIsKeptWhileItRunsAndRemovedAfterItWasKilled) {
  fs::path folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ChildProcess viewer([&] {
    Bytes book;
    AppendRecord(book, "1.HTM", "page");
    ExeImage() = ArchiveImage(book, 0);
    std::string base_url;
    ExtractAllRecords(base_url);
    return ::write(ready[1], base_url.data(), base_url.size()) ==
           static_cast<ssize_t>(base_url.size());
  });
  ASSERT_TRUE(viewer.ready());
  ::close(ready[1]);
  char path[4096];
  const ssize_t n = ::read(ready[0], path, sizeof path);
  ::close(ready[0]);
  ASSERT_GT(n, 0);
  folder = fs::path(std::string(path, static_cast<size_t>(n))).parent_path();
  ASSERT_TRUE(fs::exists(folder / "1.HTM"));

  EXPECT_FALSE(LockIsFree(folder));
  EXPECT_TRUE(RemoveStalePageFolders(temp().string()).removed.empty());
  EXPECT_TRUE(fs::exists(folder / "1.HTM"));

  viewer.Kill();
  EXPECT_TRUE(fs::exists(folder / "1.HTM"));  // what a killed viewer leaves
  EXPECT_EQ(RemoveStalePageFolders(temp().string()).removed,
            std::vector<std::string>{folder.string()});
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(StalePageFoldersTest, ThisProcesssOwnFolderIsKeptAndRemovedWholeOnClosing) {
  const std::string base_url = CreateTempPageFolder();
  const fs::path folder = fs::path(base_url).parent_path();
  EXPECT_TRUE(fs::is_regular_file(folder / kPageFolderLockName));
  EXPECT_TRUE(RemoveStalePageFolders(temp().string()).removed.empty());
  EXPECT_FALSE(LockIsFree(folder));
  EXPECT_TRUE(RemoveTempPageFolder(base_url));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
}

// The programs a book or the engine starts do not get the lock: one that outlived the viewer
// would keep its folder for good.
TEST_F(StalePageFoldersTest, TheLockIsNotPassedToStartedPrograms) {
  const std::string base_url = CreateTempPageFolder();
  const std::string command = "ls -l /proc/self/fd/";
  FILE* listing = ::popen(command.c_str(), "r");
  ASSERT_NE(listing, nullptr);
  std::string fds;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, listing) != nullptr) fds += buffer;
  ::pclose(listing);
  EXPECT_NE(fds.find(" 2 -> "), std::string::npos) << fds;  // ls listed its descriptors
  EXPECT_EQ(fds.find(std::string(kPageFolderLockName)), std::string::npos) << fds;
  EXPECT_TRUE(RemoveTempPageFolder(base_url));
}

// A page may not take the marker's place. The lookup upper-cases a-z, so no record of the marker's
// lower-case name is ever found; it is refused by name all the same, with its reason, rather than
// left to the lookup.
TEST_F(StalePageFoldersTest, ExtractionRefusesPagesNamedAsTheMarker) {
  Bytes book;
  for (const char* name : {".ebook-lock", "./.ebook-lock", ".\\.ebook-lock", ".ebook-lock/A.HTM"})
    AppendRecord(book, name, "not a marker");
  AppendRecord(book, ".EBOOK-LOCK", "another name");
  ExeImage() = ArchiveImage(book, 0);
  std::string base_url;
  const std::vector<SkippedRecord> skipped = ExtractAllRecords(base_url);
  ASSERT_EQ(skipped.size(), 4u);
  for (const SkippedRecord& record : skipped)
    EXPECT_EQ(record.reason, "its name is that of the page folder's lock file") << record.name;
  const fs::path folder = fs::path(base_url).parent_path();
  EXPECT_EQ(fs::file_size(folder / kPageFolderLockName), 0u);
  EXPECT_TRUE(fs::exists(folder / ".EBOOK-LOCK"));
  EXPECT_FALSE(LockIsFree(folder));
  EXPECT_TRUE(RemoveTempPageFolder(base_url));
}

}  // namespace
}  // namespace ebook
