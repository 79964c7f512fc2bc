// The reader's cache of runtimes: made whole or not at all, used only while it is intact and the
// reader's own, made again otherwise, and shared safely by starts at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "os/processes.h"
#include "runtime/runtime_cache.h"
#include "runtime/runtime_pack.h"
#include "runtime_test_pack.h"
#include "thrown_message.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::PackFile;
using testing_support::SampleFiles;
using testing_support::ScratchFolder;

// Lets the test below wait until a forked program really runs from a folder.
bool AnotherProcessRunsFromForTest(const std::string& folder) {
  return AnotherProcessRunsFrom(folder);
}

class RuntimeCache : public ::testing::Test {
 protected:
  // Builds the paths without creating the cache folder, so a test starts with no cache unless it
  // makes one with the owner or mode it needs.
  RuntimeCache()
      : section_(testing_support::MakePackSection(SampleFiles())),
        pack_(ReadRuntimePack(section_)),
        cache_(scratch_.path() + "/cache/ebook"),
        runtime_(cache_ + "/" + RuntimeFolderName(pack_.hash)) {}

  // Every file as the pack has it, with its mode.
  void ExpectRuntimeWhole() {
    // lstat looks at the name itself, so a link standing in for the folder would show its own mode
    // here and not pass as the folder.
    struct stat info {};
    ASSERT_EQ(::lstat(runtime_.c_str(), &info), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so a stray one of those
    // fails as well.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const PackFile& file : SampleFiles()) {
      std::string content;
      ASSERT_TRUE(ReadWholeFile(runtime_ + "/" + file.name, content)) << file.name;
      EXPECT_EQ(content, file.content) << file.name;
      ASSERT_EQ(::stat((runtime_ + "/" + file.name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, file.executable ? 0755u : 0644u) << file.name;
    }
    // The loop above looks for the pack's own files and would not notice an extra one; this check
    // does.
    EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_), RuntimeState::kReady);
  }

  // Names in the cache folder other than the runtime and its lock.
  std::vector<std::string> Leftovers() {
    // The iterator throws when the cache folder is missing, so call this after something has
    // created it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cache_)) {
      const std::string name = entry.path().filename().string();
      if (name != RuntimeFolderName(pack_.hash) && name != RuntimeFolderName(pack_.hash) + ".lock")
        names.push_back(name);
    }
    return names;
  }

  // These fields are initialised in the order they are declared, and later ones need earlier ones:
  // cache_ lies inside scratch_, pack_ is read from section_, and runtime_ is put together from
  // cache_ and the hash in pack_. Keep the order when adding a field.
  ScratchFolder scratch_;
  std::string section_;
  RuntimePack pack_;
  std::string cache_;
  std::string runtime_;
};

TEST_F(RuntimeCache, FirstUseUnpacksEveryFileAndLaterUsesTakeIt) {
  // A folder that does not exist is reported apart from one that exists but cannot be used.
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_), RuntimeState::kMissing);
  const RuntimeReady first = EnsureRuntime(pack_, cache_);
  EXPECT_TRUE(first.unpacked);
  EXPECT_EQ(first.folder, runtime_);
  ExpectRuntimeWhole();
  struct stat cache_info {};
  ASSERT_EQ(::stat(cache_.c_str(), &cache_info), 0);
  EXPECT_EQ(cache_info.st_mode & 07777, 0700u);  // made private where it was missing

  struct stat made {};
  ASSERT_EQ(::stat(runtime_.c_str(), &made), 0);
  const RuntimeReady later = EnsureRuntime(pack_, cache_);
  EXPECT_FALSE(later.unpacked);
  struct stat now {};
  ASSERT_EQ(::stat(runtime_.c_str(), &now), 0);
  // The same inode shows that the second call took the folder as it stood and did not put a new
  // one in its place.
  EXPECT_EQ(now.st_ino, made.st_ino);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RuntimeCache, AFolderThatIsNotExactlyThePacksIsMadeAgain) {
  // Each entry damages a whole runtime in one way, given the runtime's path. Some leave every
  // listed file correct, such as an added library or a wider folder mode, so comparing the pack's
  // files alone would not be enough to pass.
  const struct {
    const char* what;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"a file altered in place",
       [](const std::string& r) {
         // Opening for both reading and writing keeps the existing content, so one byte changes
         // and the file's size does not. A comparison of sizes would miss this.
         std::fstream file(r + "/lib/libsample.so.1",
                           std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(5000);
         file.put('!');
       }},
      {"a file cut short",
       [](const std::string& r) { fs::resize_file(r + "/lib/libsample.so.1", 10); }},
      {"a file missing", [](const std::string& r) { fs::remove(r + "/qt.conf"); }},
      {"a library added",
       [](const std::string& r) { WriteWholeFile(r + "/lib/libX11.so.6", "x"); }},
      {"a file become a link",
       [](const std::string& r) {
         // The link has to be removed as a link: what it points to lies outside the runtime and is
         // not the pack's file.
         fs::remove(r + "/qt.conf");
         fs::create_symlink("/etc/hostname", r + "/qt.conf");
       }},
      {"a mode changed", [](const std::string& r) { ::chmod((r + "/ebook").c_str(), 0777); }},
      {"the folder opened to others", [](const std::string& r) { ::chmod(r.c_str(), 0755); }},
      {"its list of files edited",
       [](const std::string& r) { WriteWholeFile(r + "/.ebook-runtime", "ebook-runtime 1\n"); }},
      {"its list of files gone", [](const std::string& r) { fs::remove(r + "/.ebook-runtime"); }},
      {"a folder with a file in it added",
       [](const std::string& r) {
         // What makes this folder unacceptable is the file in it; a later test has an empty added
         // folder and expects the runtime to be kept.
         fs::create_directory(r + "/lib/extra");
         WriteWholeFile(r + "/lib/extra/libz.so.1", "z");
       }},
      {"the folder a link to a copy",
       [](const std::string& r) {
         // The content behind the link is still right in every byte, so the refusal must come from
         // the runtime's path being a link.
         fs::rename(r, r + ".copy");
         fs::create_directory_symlink(r + ".copy", r);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a whole runtime to damage. The first round unpacks it, and later rounds take
    // the one the round before had made again.
    EnsureRuntime(pack_, cache_);
    c.damage(runtime_);
    // Asked before EnsureRuntime, which would replace the folder and hide whether the damage had
    // been noticed.
    EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_), RuntimeState::kUnusable);
    const RuntimeReady again = EnsureRuntime(pack_, cache_);
    EXPECT_TRUE(again.unpacked);
    ExpectRuntimeWhole();
    // The last case alone makes a ".copy" folder; for the others there is nothing to remove and
    // the error code is ignored. It must go before Leftovers is called, which would list it.
    std::error_code ignored;
    fs::remove_all(runtime_ + ".copy", ignored);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(RuntimeCache, UnchangedBytesUnderNewTimesAreCheckedAndKept) {
  EnsureRuntime(pack_, cache_);
  // A copy from a backup keeps the bytes but not the inodes and times; and the engine makes an
  // empty folder beside its helper.
  const std::string copy = runtime_ + ".restored";
  // The copy is made beside the original and then renamed to its path, so the files at the old
  // names are new ones with other inodes.
  fs::copy(runtime_, copy, fs::copy_options::recursive);
  fs::remove_all(runtime_);
  fs::rename(copy, runtime_);
  ::chmod(runtime_.c_str(), 0700);
  // Makes the last folder of the path alone, so the sample pack has to contain something under
  // resources.
  fs::create_directory(runtime_ + "/resources/locales");
  std::string stamps_before;
  // Read after the swap, so this is the copied text, which still describes the files it was copied
  // from.
  ASSERT_TRUE(ReadWholeFile(runtime_ + "/.ebook-stamps", stamps_before));

  const RuntimeReady ready = EnsureRuntime(pack_, cache_);
  // The stamps no longer match, yet the content does, so the runtime is kept and not unpacked
  // again.
  EXPECT_FALSE(ready.unpacked);
  std::string stamps_after;
  ASSERT_TRUE(ReadWholeFile(runtime_ + "/.ebook-stamps", stamps_after));
  EXPECT_NE(stamps_after, stamps_before);  // renewed, so the next start reads nothing
  ExpectRuntimeWhole();
}

TEST_F(RuntimeCache, LeftoversOfAStartThatDiedAreRemoved) {
  fs::create_directories(cache_);
  ::chmod(cache_.c_str(), 0700);
  // An unfinished folder carries the first 16 digits of the pack's hash in its name. That is how a
  // start tells its own runtime's leftovers from those of another.
  const std::string half = cache_ + "/.new-" + pack_.hash.substr(0, 16) + "-abc123";
  fs::create_directories(half + "/lib");
  WriteWholeFile(half + "/lib/libsample.so.1", "half");
  const std::string other_runtime = cache_ + "/.new-0123456789abcdef-zzz";
  fs::create_directories(other_runtime);
  EnsureRuntime(pack_, cache_);
  EXPECT_FALSE(fs::exists(half));
  EXPECT_TRUE(fs::exists(other_runtime));  // another runtime's, perhaps being made right now
}

// Six processes race for one missing runtime. One of them must unpack it and the other five must
// wait and then take the result.
TEST_F(RuntimeCache, StartsAtTheSameTimeShareOneUnpacking) {
  constexpr int kStarts = 6;
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child reports through its exit code: 0 when it unpacked, 1 when it reused, 3 when
      // EnsureRuntime threw. It leaves by _exit, so it neither goes on with the remaining tests
      // nor runs the destructor of the scratch folder it shares with its parent.
      int code = 3;
      try {
        code = EnsureRuntime(pack_, cache_).unpacked ? 0 : 1;
      } catch (...) {
      }
      ::_exit(code);
    }
    // All children are started before the first is waited for; waiting inside this loop would run
    // them one after another and test no race.
    children.push_back(child);
  }
  int unpacked = 0;
  int reused = 0;
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A child that ended with 3 is counted in neither sum, so one failure would show as, say, 1
    // unpacked and 4 reused.
    if (WEXITSTATUS(status) == 0) ++unpacked;
    if (WEXITSTATUS(status) == 1) ++reused;
  }
  EXPECT_EQ(unpacked, 1);
  EXPECT_EQ(reused, kStarts - 1);
  ExpectRuntimeWhole();
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RuntimeCache, ACacheFolderOfTheReadersOpenToOthersIsMadePrivate) {
  fs::create_directories(cache_);
  ::chmod(cache_.c_str(), 0777);
  EXPECT_TRUE(EnsureRuntime(pack_, cache_).unpacked);
  ExpectRuntimeWhole();
  // An existing folder of the reader's loses the write permission of group and others and keeps
  // the rest, from 0777 to 0755. A folder the cache makes itself gets 0700.
  EXPECT_EQ(PermissionBits(cache_), 0755u);
}

TEST_F(RuntimeCache, ACacheFolderOfAnotherUserIsRefusedBeforeUnpacking) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directories(cache_);
  ASSERT_EQ(::chown(cache_.c_str(), 12345, 12345), 0);
  // Set by the callback that EnsureRuntime calls when unpacking begins, so it staying false proves
  // the refusal came earlier.
  bool unpacking = false;
  const std::string message = testing_support::ThrownMessage<RuntimeCacheError>(
      [&] { EnsureRuntime(pack_, cache_, [&] { unpacking = true; }); });
  EXPECT_NE(message.find("is not a folder of yours"), std::string::npos) << message;
  EXPECT_NE(message.find("XDG_CACHE_HOME"), std::string::npos) << message;
  EXPECT_FALSE(unpacking);
  EXPECT_FALSE(fs::exists(runtime_));
}

TEST_F(RuntimeCache, AFolderOfAnotherUserIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  EnsureRuntime(pack_, cache_);
  // Changes the owner of the top folder alone; the files in it keep theirs, and that is enough to
  // make the runtime unusable.
  ASSERT_EQ(::chown(runtime_.c_str(), 12345, 12345), 0);
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_), RuntimeState::kUnusable);
  // The cache folder itself is still the caller's, so the foreign runtime can be replaced, unlike
  // in the test above where the cache folder was foreign.
  EXPECT_TRUE(EnsureRuntime(pack_, cache_).unpacked);
  ExpectRuntimeWhole();
}

// A cache folder on a file system that cannot take the runtime (full, noexec, read-only) is
// refused before any unpacking begins, so a start that cannot succeed costs no disk, and the
// next start says the same at once. Each case runs in a child with mounts of its own.
TEST_F(RuntimeCache, ACacheFolderThatCannotTakeTheRuntimeIsRefusedBeforeUnpacking) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file system of its own needs root to mount";
  // options and flags go to the first mount. read_only is kept apart because the cache folder must
  // be created while the file system can still be written; a second mount call then makes it
  // read-only.
  const struct {
    const char* what;
    const char* options;
    unsigned long flags;
    bool read_only;
    std::vector<const char*> said;
  } cases[] = {
      // 4 MB for a runtime of 8 MB.
      {"full", "size=4m", 0, false, {"needs 9 MB", "No space left on device", "Free some space"}},
      {"mounted noexec", "", MS_NOEXEC, false, {"Programs may not run from the folder", "noexec"}},
      {"read-only", "", 0, true, {"Nothing can be written in the folder", "Read-only file system"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed expectation in the child would not reach the parent's test result, so the child
    // sends its findings as text through this pipe.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // Stays as it is when any step of the setup below fails, which the parent turns into a
      // skipped test.
      std::string result = "unavailable";
      // The process id gives each case's child a mount point of its own.
      const std::string mounted = scratch_.path() + "/own-" + std::to_string(::getpid());
      const std::string cache = mounted + "/ebook";
      // The order matters. The process first gets its own mount namespace, then marks every mount
      // in it private, so that the tmpfs mounted next does not spread to the rest of the system.
      // The mounts vanish with the child, so nothing has to be unmounted.
      if (::unshare(CLONE_NEWNS) == 0 &&
          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          fs::create_directories(mounted) &&
          ::mount("tmpfs", mounted.c_str(), "tmpfs", c.flags, c.options) == 0 &&
          ::mkdir(cache.c_str(), 0700) == 0 &&
          (!c.read_only ||
           ::mount("tmpfs", mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)) {
        result.clear();
        // The second start meets whatever the first one left behind and must be refused in the
        // same way.
        for (int start = 1; start <= 2; ++start) {
          bool unpacking = false;
          result += "\nstart " + std::to_string(start) + ": " +
                    testing_support::ThrownMessage<RuntimeCacheError>(
                        [&] { EnsureRuntime(pack_, cache, [&] { unpacking = true; }); });
          if (unpacking) result += "\nunpacking began";
        }
        for (const auto& entry : fs::directory_iterator(cache)) {
          const std::string name = entry.path().filename().string();
          // Lock files may remain; any other name is reported and fails the test.
          if (name.find(".lock") == std::string::npos) result += "\nleft: " + name;
        }
      }
      // A report that cannot be written reads as empty, and the test fails on it.
      const bool written =
          ::write(report[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    std::string result;
    char buffer[512];
    // Reading ends when no process holds the writing end any more, which is why the parent closes
    // its own copy first. The child is waited for afterwards, so it cannot hang on a full pipe.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    if (result == "unavailable") GTEST_SKIP() << "no mount namespace here";
    for (const char* said : c.said) {
      // Finds the text anywhere in the report. The second search begins at "start 2:", so a
      // message given by the first start alone does not satisfy it.
      const size_t first = result.find(said);
      EXPECT_NE(first, std::string::npos) << said << " in" << result;
      // Said again, at once, by the next start.
      EXPECT_NE(result.find(said, result.find("start 2:")), std::string::npos) << said << result;
    }
    EXPECT_NE(result.find("XDG_CACHE_HOME"), std::string::npos) << result;
    EXPECT_EQ(result.find("unpacking began"), std::string::npos) << result;
    EXPECT_EQ(result.find("left:"), std::string::npos) << result;
  }
}

// Another runtime beside the one being unpacked: gone only when unused for long and idle.
TEST_F(RuntimeCache, UnpackingRemovesOtherRuntimesLongUnusedAndIdle) {
  // Other content gives another hash, and so a second runtime folder in the same cache.
  const std::string other_section =
      testing_support::MakePackSection({{"ebook", "an older viewer", true}});
  const RuntimePack other = ReadRuntimePack(other_section);
  const std::string other_folder = cache_ + "/" + RuntimeFolderName(other.hash);
  // Sets back the times of both the lock file and the folder, in days of 86400 seconds; 100 days
  // is 8640000 seconds.
  const auto last_used_days_ago = [&](int days) {
    const timespec times[2] = {{::time(nullptr) - days * 86400, 0},
                               {::time(nullptr) - days * 86400, 0}};
    ::utimensat(AT_FDCWD, (other_folder + ".lock").c_str(), times, 0);
    ::utimensat(AT_FDCWD, other_folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  // The age limit lies somewhere between 30 and 100 days. Age alone is not enough: a runtime of
  // 100 days is kept while a program runs from it.
  const struct {
    const char* what;
    int days;
    bool running;
    bool kept;
  } cases[] = {
      {"used 100 days ago", 100, false, false},
      {"used 30 days ago", 30, false, true},
      {"used 100 days ago, a program of it still running", 100, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Without this the next EnsureRuntime for the test's own pack would find it ready, and old
    // runtimes are expected to go when something is unpacked.
    fs::remove_all(runtime_, ignored);
    EnsureRuntime(other, cache_);
    // Has to follow EnsureRuntime, which counts as a use and would make the times new again.
    last_used_days_ago(c.days);
    pid_t sleeper = -1;
    if (c.running) {
      // A copy is run so that the process's executable lies inside the runtime folder.
      fs::copy_file("/bin/sleep", other_folder + "/sleep");
      sleeper = ::fork();
      if (sleeper == 0) {
        ::execl((other_folder + "/sleep").c_str(), "sleep", "30", nullptr);
        ::_exit(127);
      }
      // Until exec has happened the child still runs the test's own program, so this waits for the
      // change, at most 200 times 10 ms, about two seconds.
      for (int i = 0; i < 200 && !AnotherProcessRunsFromForTest(other_folder); ++i) ::usleep(10000);
    }
    EXPECT_TRUE(EnsureRuntime(pack_, cache_).unpacked);
    EXPECT_EQ(fs::exists(other_folder), c.kept);
    if (sleeper > 0) {
      ::kill(sleeper, SIGKILL);
      ::waitpid(sleeper, nullptr, 0);
    }
    // The kept runtimes are removed here, so the next case unpacks a fresh one without the sleep
    // program in it.
    fs::remove_all(other_folder, ignored);
  }
  // Taken by a start, a runtime is used now.
  EnsureRuntime(other, cache_);
  // The runtime is made to look old, then taken once without unpacking. That use must renew its
  // time, or the unpacking below would remove it.
  last_used_days_ago(100);
  EXPECT_FALSE(EnsureRuntime(other, cache_).unpacked);
  fs::remove_all(runtime_);
  EnsureRuntime(pack_, cache_);
  EXPECT_TRUE(fs::exists(other_folder));
}

TEST(RuntimeCacheFolder, FollowsTheXdgRuleAndTheHomeFolder) {
  const char* saved_cache = std::getenv("XDG_CACHE_HOME");
  const char* saved_home = std::getenv("HOME");
  // The values are copied because setenv may invalidate the pointers getenv returned; after this
  // the pointers serve just to tell whether the variables were set.
  const std::string cache = saved_cache ? saved_cache : "";
  const std::string home = saved_home ? saved_home : "";
  ::setenv("XDG_CACHE_HOME", "/var/reader-cache", 1);
  EXPECT_EQ(RuntimeCacheFolder(), "/var/reader-cache/ebook");
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored, as the rule says
  ::setenv("HOME", "/home/reader/", 1);
  // The slash at the end of HOME must not appear twice in the result.
  EXPECT_EQ(RuntimeCacheFolder(), "/home/reader/.cache/ebook");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(RuntimeCacheFolder(), "/home/reader/.cache/ebook");
  // If it was not set at the start, the unsetenv above has already put that state back.
  if (saved_cache) ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  if (saved_home) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace ebook
