// Every file error of the builder says what the system said: "Permission denied", "Is a
// directory", "No space left on device".
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "without_root_powers.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

class FileErrors : public testing::Test {
 protected:
  // Runs before each test, so that each starts with a folder that builds; whatever then fails was
  // broken by the test itself.
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
  }
  // Returns the arguments without running them, so the same command line can go to RunBuilder when
  // it should succeed and to ExpectError when it should fail.
  std::vector<std::string> Build(const std::string& output) {
    return {"build", folder_ / "book", "-o", output, "--viewer", folder_ / "viewer"};
  }
  // The message may stand anywhere in the error output, so other lines beside it do no harm; the
  // exit code has to match exactly.
  void ExpectError(const std::vector<std::string>& args, const std::string& message) {
    const auto result = RunBuilder(args);
    EXPECT_EQ(result.code, kExitBookErrors) << args[0];
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
  TempFolder folder_;
};

TEST_F(FileErrors, FoldersAndFilesThatCannotBeReadOrWritten) {
  // Mode 0555 lets the folder be listed and entered but no file be made in it; mode 0 on the style
  // sheet forbids reading it.
  ASSERT_EQ(::mkdir((folder_ / "closed").c_str(), 0555), 0);
  ASSERT_EQ(::chmod((folder_ / "book/style.css").c_str(), 0), 0);
  // Root is not held back by these permission bits, so both commands would succeed for it. They
  // therefore run where those powers are dropped, and the test is skipped when that cannot be
  // done.
  const auto run = testing_support::RunWithoutRootPowers([&] {
    ExpectError(Build(folder_ / "closed/my.book"),
                folder_ / "closed/my.book: error: Cannot create file " +
                    folder_ / "closed/my.book: Permission denied");
    ExpectError(Build(folder_ / "my.book"),
                folder_ / "book/style.css: error: cannot read the file: Permission denied");
  });
  if (run == testing_support::PlainUserRun::kUnavailable)
    GTEST_SKIP() << "run as root, and no user namespace can be made to drop root's powers";
  EXPECT_EQ(run, testing_support::PlainUserRun::kPassed);
}

TEST_F(FileErrors, AFolderWhereAFileShouldBe) {
  ASSERT_EQ(::mkdir((folder_ / "folder").c_str(), 0755), 0);
  ExpectError({"build", folder_ / "book", "-o", folder_ / "b", "--viewer", folder_ / "folder"},
              folder_ /
                  "folder: error: cannot read the viewer program (give it with --viewer): "
                  "Is a directory");
  ExpectError(Build(folder_ / "no/such/folder/b"), folder_ /
                                                           "no/such/folder/b: error: Cannot "
                                                           "create file " +
                                                       folder_ /
                                                           "no/such/folder/b: No such file "
                                                           "or directory");
  testing_support::WriteFile(folder_ / "file", "a file");
  // The book must exist before it can be extracted; otherwise the next command would fail for want
  // of its input and not because "file" is no folder.
  ASSERT_EQ(RunBuilder(Build(folder_ / "sample.book")).code, kExitDone);
  ExpectError({"extract", folder_ / "sample.book", folder_ / "file"},
              folder_ / "file: error: cannot create the folder: ");
}

// A file system of 64 KB of its own, in a mount namespace of a child process: what the book
// does not fit in.
TEST_F(FileErrors, AFullFileSystem) {
  // A mebibyte of random bytes hardly shrinks under compression, so the book is sure to outgrow 64
  // KB. The fixed seed gives the same bytes on each run.
  std::mt19937 random(21);
  std::string noise(size_t{1} << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  testing_support::WriteFile(folder_ / "book/noise.bin", noise);
  ASSERT_EQ(RunBuilder(Build(folder_ / "sample.book")).code, kExitDone);
  const std::string small = folder_ / "small";
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  // The child inherits a copy of whatever is still buffered, and its own flush would print it a
  // second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The mounts are made private before the tmpfs is added, or it could spread back to the
    // parent's namespace. Nothing needs unmounting, as the file system goes away with the child's
    // namespace. Exit code 77 is kept for a setup that is not permitted.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(77);
    ExpectError(Build(small + "/my.book"), small + "/my.book: error: Cannot create file " + small +
                                               "/my.book: No space left on device");
    ExpectError({"extract", folder_ / "sample.book", small + "/out"},
                "error: cannot write the file: No space left on device");
    // _exit does not flush stdio, so failure messages would be lost without this. It also runs no
    // destructors, so the child's copy of folder_ leaves the parent's folder alone. Failures
    // recorded in the child are unknown to the parent, which learns of them only from exit code 1.
    std::fflush(nullptr);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only when WIFEXITED holds; a child killed by a signal is not
  // skipped but fails the check below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no mount namespace with a small file system of its own can be made here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace ebook
