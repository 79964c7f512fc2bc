// What a build may write its book over: a regular file or a new name is written; everything else
// it names is refused, and nothing at all changes on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "ebook-build/output_target.h"
#include "os/os_files.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::RunBuilder;
using testing_support::TempFolder;

// Runs builds onto outputs of many kinds and compares the test's folder before and after, so that
// a stray temporary file shows up as well as a missing refusal. SetUp lays out a folder holding
// the possible targets, each OutputCase picks one, and the output is left out of the comparison
// only where a book was to be written. Two further tests call the checks directly: OutputProblem
// fills in an OutputTarget that OutputChangedProblem later holds against the path, and
// OutputDescriptorProblem judges a descriptor that is already open.
struct EntryState {
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  std::string link;  // a symbolic link's target
  bool operator==(const EntryState&) const = default;
};

// Every entry below `folder`, links not followed.
std::map<std::string, EntryState> Snapshot(const std::string& folder) {
  // Sorted by name, so the order in which the file system lists a folder has no effect on the
  // comparison.
  std::map<std::string, EntryState> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // lstat describes a link itself and not what it leads to, so a dangling link has a state too.
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    EntryState state{info.st_ino, info.st_size, info.st_mode, {}};
    if (S_ISLNK(info.st_mode)) state.link = fs::read_symlink(entry.path()).string();
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

// `what` is both the text printed for a case and the source of its test name, so two cases must
// still differ once everything but letters and digits is dropped.
struct OutputCase {
  const char* what;
  const char* output;   // relative to the test's folder
  // Matched right after "error: ", so the start of the message is enough where the rest depends on
  // the test's folder.
  const char* refusal;  // nullptr: the book is written
  bool needs_root = false;
};

// GoogleTest finds this by the argument's namespace and prints the case with it. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.what;
}

class Outputs : public testing::TestWithParam<OutputCase> {
 protected:
  // The order matters for the hard link, whose page must already exist. A failed ASSERT here keeps
  // the test body from running.
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "bin/viewer", testing_support::kFakeViewer);
    testing_support::WriteFile(folder_ / "bin/ebook-launcher", "the launcher beside the viewer");
    testing_support::WriteFile(folder_ / "old.book", "an older book");
    testing_support::WriteFile(folder_ / "outside.htm", "<p>a page kept outside the folder</p>");
    ASSERT_EQ(::mkdir((folder_ / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("old.book", (folder_ / "link.book").c_str()), 0);
    ASSERT_EQ(::symlink("no-such.book", (folder_ / "dangling.book").c_str()), 0);
    // Both names share one inode, so comparing paths would not show that this output is a page of
    // the book.
    ASSERT_EQ(::link((folder_ / "book/index.htm").c_str(), (folder_ / "hard.book").c_str()), 0);
    // Makes outside.htm a page of the book although its own path lies outside the book's folder.
    ASSERT_EQ(::symlink((folder_ / "outside.htm").c_str(), (folder_ / "book/outside.htm").c_str()),
              0);
    // The device node is made under the same condition that lets its case run; for other users
    // that case is skipped.
    if (::geteuid() == 0) {
      ASSERT_EQ(::mknod((folder_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
  }
  TempFolder folder_;
};

TEST_P(Outputs, WritesOnlyARegularFileOrANewNameAndTouchesNothingElse) {
  const OutputCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0)
    GTEST_SKIP() << "making a device node needs root (this is user " << ::geteuid() << ")";
  const std::string output = folder_ / c.output;
  // Taken before the build, after SetUp has made everything, so that any difference is the build's
  // doing.
  const auto before = Snapshot(folder_.path());
  const auto result =
      RunBuilder({"build", folder_ / "book", "-o", output, "--viewer", folder_ / "bin/viewer"});
  auto after = Snapshot(folder_.path());
  auto expected = before;
  if (c.refusal == nullptr) {
    EXPECT_EQ(result.code, kExitDone) << result.err;
    // A book begins with the viewer program's own bytes, so this prefix shows that the old content
    // is gone.
    EXPECT_EQ(testing_support::ReadFile(output).substr(0, testing_support::kFakeViewer.size()),
              testing_support::kFakeViewer);
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits with the set-id and sticky bits.
    // The book must be executable, also where it replaces a file that was not.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // The one entry that changes: the output, now the book.
    expected.erase(c.output);
    after.erase(c.output);
  } else {
    EXPECT_EQ(result.code, kExitBookErrors);
    EXPECT_NE(result.err.find(output + ": error: " + c.refusal), std::string::npos) << result.err;
    EXPECT_EQ(result.out, output + ": nothing written, 1 error, 0 warnings\n");
  }
  // Nothing else: no temporary file either.
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Outputs,
    testing::Values(
        OutputCase{"a regular file", "old.book", nullptr},
        OutputCase{"a new name", "new.book", nullptr},
        OutputCase{"a folder", "folder", "is a folder"},
        OutputCase{"a named pipe", "fifo", "is a named pipe (FIFO)"},
        OutputCase{"a device node", "null", "is a character device", true},
        OutputCase{"a symbolic link", "link.book", "is a symbolic link to 'old.book'"},
        OutputCase{"a dangling link", "dangling.book", "is a symbolic link to 'no-such.book'"},
        OutputCase{"the viewer", "bin/viewer",
                   "is the same file as the viewer program the book is made from"},
        OutputCase{"the launcher", "bin/ebook-launcher",
                   "is the same file as the launcher of portable books"},
        OutputCase{"a page under another name", "hard.book",
                   "is the same file as "},  // book/index.htm, by a hard link
        OutputCase{"a file a link of the folder leads to", "outside.htm", "is the same file as "}),
    [](const testing::TestParamInfo<OutputCase>& info) {
      // GoogleTest allows no spaces in a parameter's name, so "a named pipe" becomes "anamedpipe".
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST(OutputTarget, AFileThatChangedSinceItWasCheckedIsNoLongerTaken) {
  TempFolder folder;
  const std::string path = folder / "book";
  OutputTarget absent;
  // nullopt means the path may be written. The call also records in its last argument what it
  // found there, here nothing.
  ASSERT_EQ(OutputProblem(path, {}, absent), std::nullopt);
  EXPECT_FALSE(absent.exists);
  EXPECT_EQ(OutputChangedProblem(path, absent), std::nullopt);

  testing_support::WriteFile(path, "old");
  EXPECT_NE(OutputChangedProblem(path, absent), std::nullopt) << "appeared since";
  OutputTarget present;
  ASSERT_EQ(OutputProblem(path, {}, present), std::nullopt);
  EXPECT_TRUE(present.exists);
  EXPECT_EQ(OutputChangedProblem(path, present), std::nullopt);

  // Replaced by another file, then by a link to the first: both are other entries now.
  testing_support::WriteFile(folder / "other", "other");
  // The rename puts a different file under the same name, so the path alone would not give the
  // change away.
  ASSERT_EQ(::rename((folder / "other").c_str(), path.c_str()), 0);
  EXPECT_NE(OutputChangedProblem(path, present), std::nullopt);
  // Recorded afresh, so that the last check is about the link and not about the rename before it.
  ASSERT_EQ(OutputProblem(path, {}, present), std::nullopt);
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink("/etc/passwd", path.c_str()), 0);
  EXPECT_NE(OutputChangedProblem(path, present), std::nullopt);
}

TEST(OutputTarget, StandardOutputMayBeAPipeOrADeviceButNotAProtectedFile) {
  TempFolder folder;
  testing_support::WriteFile(folder / "viewer", "viewer");
  // The second member is the wording used in the message, which the last line of this test looks
  // for.
  const std::vector<ProtectedFile> programs = {{folder / "viewer", "the viewer"}};
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(OutputDescriptorProblem(pipe_ends[1], programs), std::nullopt);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  const int null = ::open("/dev/null", O_WRONLY);
  // A character device is refused when named as an output path, but it is accepted as a
  // descriptor.
  EXPECT_EQ(OutputDescriptorProblem(null, programs), std::nullopt);
  ::close(null);
  // A descriptor carries no path, so the match has to come from the identity of the open file.
  // Opening without O_TRUNC leaves the viewer's content in place.
  const int viewer = ::open((folder / "viewer").c_str(), O_WRONLY | O_APPEND);
  const auto problem = OutputDescriptorProblem(viewer, programs);
  ::close(viewer);
  // Must be an ASSERT, as the next line dereferences `problem`.
  ASSERT_NE(problem, std::nullopt);
  EXPECT_EQ(problem->substr(0, 31), "is the same file as the viewer ");
}

}  // namespace
}  // namespace ebook
