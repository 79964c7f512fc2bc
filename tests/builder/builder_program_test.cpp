// The ebook-build program itself, as a shell runs it: its standard output as a pipe, a terminal
// or a full device, and stopped by a signal in the middle of its work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn is what carries a
// variable set by a test, such as TMPDIR, into the program.
extern char** environ;

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Has to be a path: posix_spawn, unlike posix_spawnp, does not search PATH.
constexpr const char* kProgram = EBOOK_BUILD_PROGRAM;

// A run of the program whose standard output and error go where the test says (-1: a pipe the
// test reads).
class ProgramRun {
 public:
  ProgramRun(std::vector<std::string> args, int out_fd = -1, int err_fd = -1) {
    // The program's name becomes argv[0]. It goes in before the pointers are taken, since the
    // insertion moves the strings; they then stay in place until the spawn is over.
    args.insert(args.begin(), kProgram);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // With a pipe, out_fd becomes its write end, so the lines below treat both cases alike.
    // O_CLOEXEC keeps the pipe's own descriptors out of the program; the copies that adddup2 makes
    // as 1 and 2 stay open in it.
    if (out_fd < 0 && ::pipe2(out_pipe, O_CLOEXEC) == 0) out_fd = out_pipe[1];
    if (err_fd < 0 && ::pipe2(err_pipe, O_CLOEXEC) == 0) err_fd = err_pipe[1];
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // -1 marks that nothing runs, so that the destructor sends no signal.
    if (::posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its write ends: while one is open the pipes have no end, and Drain()
    // would wait for good. A descriptor passed in by the caller stays the caller's to close.
    for (int fd : {out_pipe[1], err_pipe[1]})
      if (fd >= 0) ::close(fd);
    // Stays -1 when the caller gave the descriptor; Drain() and the destructor then skip it, and
    // out() stays empty.
    out_ = out_pipe[0];
    err_ = err_pipe[0];
  }
  // A test that leaves early through a failed ASSERT gets here with the program still running: it
  // is killed and then reaped, so that neither a process nor a zombie outlives the test.
  ~ProgramRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    for (int fd : {out_, err_})
      if (fd >= 0) ::close(fd);
  }

  pid_t pid() const { return pid_; }
  // Reads both pipes to their end and waits for the program.
  int wait() {
    // Reading comes before waiting: a program that writes more than a pipe holds blocks until
    // somebody reads, and would not exit while the test sat in waitpid.
    Drain();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process, so the destructor must not signal
    // it any more.
    pid_ = -1;
    return status;
  }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

 private:
  // Both pipes are watched at once. Reading one to its end first could lock up, with the program
  // blocked on the other, full one.
  void Drain() {
    std::vector<pollfd> fds;
    for (int fd : {out_, err_})
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    while (!fds.empty()) {
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      for (size_t i = 0; i < fds.size();) {
        char buffer[65536];
        // The 1 stands for "nothing to read yet" and keeps the pipe in the list. Any event leads
        // to a read, a hang-up too, and a result of 0 or less drops the pipe.
        const ssize_t n = (fds[i].revents != 0) ? ::read(fds[i].fd, buffer, sizeof buffer) : 1;
        if (fds[i].revents != 0 && n > 0)
          (fds[i].fd == out_ ? out_text_ : err_text_).append(buffer, static_cast<size_t>(n));
        if (n <= 0) {
          // Erasing moves the next pipe to index i, so i is not advanced here.
          fds.erase(fds.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
      }
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

// A terminal of the test's own: the master end, and the terminal that the program gets.
struct Terminal {
  Terminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave end can be opened only after grantpt and unlockpt. When a step fails slave stays
    // -1, which the tests take as the sign to skip.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Terminal() {
    for (int fd : {master, slave})
      if (fd >= 0) ::close(fd);
  }
  // What the program wrote, read until `until` is seen, the terminal closes or `limit` passes.
  std::string read(const std::string& until, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The text is kept from call to call, so a later read returns what earlier ones saw as well,
    // and returns at once if `until` is already in it.
    while (text.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master, POLLIN, 0};
      // Waits in slices of 20 ms, so that the deadline is looked at even when the program writes
      // nothing.
      if (::poll(&fd, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      // When the last slave end is closed, Linux fails the master's read once the pending output
      // is taken; that is how a closed terminal ends the loop.
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  int master = -1;
  int slave = -1;
  std::string text;
};

class Program : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
  }
  std::vector<std::string> Build(const std::string& output) {
    return {"build", folder_ / "book", "-o", output, "--viewer", folder_ / "viewer"};
  }
  TempFolder folder_;
};

TEST_F(Program, WritesTheBookToAPipe) {
  ProgramRun to_file(Build(folder_ / "file.book"));
  ASSERT_EQ(to_file.wait(), 0) << to_file.err();
  ProgramRun to_pipe(Build("-"));
  EXPECT_EQ(to_pipe.wait(), 0) << to_pipe.err();
  EXPECT_EQ(to_pipe.out(), testing_support::ReadFile(folder_ / "file.book"));
  // With "-" the book itself takes standard output, so the summary line moves to standard error
  // and must not mix with the book's bytes.
  EXPECT_EQ(to_pipe.err(), "standard output: built, 0 errors, 0 warnings\n");
  // rfind with position 0 tests for a prefix: it gives 0 only when the name starts with that text.
  for (const auto& entry : fs::directory_iterator(SystemTempPath()))
    EXPECT_NE(entry.path().filename().string().rfind("ebook-build-book.tmp-", 0), 0u)
        << entry.path();
}

TEST_F(Program, AReaderThatGoesAwayLeavesNoTemporaryBook) {
  // A temporary folder of its own lets the test demand that it is empty at the end, whatever other
  // programs leave in the shared one.
  const std::string temporary = folder_ / "tmp";
  ASSERT_EQ(::mkdir(temporary.c_str(), 0700), 0);
  ::setenv("TMPDIR", temporary.c_str(), 1);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);  // nobody reads: the first write ends the program by SIGPIPE
  ProgramRun run(Build("-"), ends[1]);
  ::close(ends[1]);
  const int status = run.wait();
  ::unsetenv("TMPDIR");
  // Ending by the signal, and not by an exit code, is what a shell expects of a program in a
  // pipeline whose reader is gone.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << run.err();
  EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(Program, RefusesToWriteTheBookToATerminal) {
  Terminal terminal;
  if (terminal.slave < 0) GTEST_SKIP() << "no pseudo-terminal can be made here";
  ProgramRun run(Build("-"), terminal.slave);
  const int status = run.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitBookErrors) << status;
  EXPECT_NE(run.err().find("standard output: error: is a terminal"), std::string::npos)
      << run.err();
  ::close(terminal.slave);
  // Keeps the destructor from closing the same number again, when it might already belong to
  // another file.
  terminal.slave = -1;
  // "never" is not expected in the output, so the read goes on until the terminal closes or the
  // time is up; the terminal must have received nothing.
  EXPECT_EQ(terminal.read("never", std::chrono::milliseconds(100)), "");
}

TEST_F(Program, RefusesToReplaceItself) {
  const std::string copy = folder_ / "ebook-build";
  // The test runs a copy, so that a failure costs the copy and not the program the other tests
  // use.
  testing_support::WriteFile(copy, testing_support::ReadFile(kProgram));
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
  struct stat before {};
  ASSERT_EQ(::stat(copy.c_str(), &before), 0);
  // The output path is the copy itself; put in front below, the same path is also argv[0].
  std::vector<std::string> args = Build(copy);
  // The copy is the program that runs.
  args.insert(args.begin(), copy);
  pid_t pid = 0;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(::posix_spawn(&pid, copy.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitBookErrors) << status;
  struct stat after {};
  ASSERT_EQ(::stat(copy.c_str(), &after), 0);
  // A book moved into place would bring a new inode, one written into the file would change its
  // size or bytes; together the three checks rule out both.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(testing_support::ReadFile(copy), testing_support::ReadFile(kProgram));
}

TEST_F(Program, AFailedWriteToStandardOutputIsAnError) {
  // Built with a working output first, since list, verify and extract need a book to read.
  ProgramRun built(Build(folder_ / "sample.book"));
  ASSERT_EQ(built.wait(), 0) << built.err();
  // Each write to /dev/full fails with "No space left on device", as on a full disk.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full on this machine";
  // Covers commands whose real work can succeed, such as extract or a build into a file: losing
  // their report must still turn the exit code into an error.
  const std::vector<std::vector<std::string>> commands = {
      {"list", folder_ / "sample.book"},
      {"verify", folder_ / "sample.book"},
      {"extract", folder_ / "sample.book", folder_ / "out"},
      Build(folder_ / "sample.book"),
      {"--help"},
      {"help", "build"},
      {"-V"}};
  for (const auto& args : commands) {
    ProgramRun run(args, full);
    const int status = run.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitBookErrors)
        << args[0] << ": " << status;
    EXPECT_EQ(run.err(), "ebook-build: write error: No space left on device\n") << args[0];
  }
  ::close(full);
}

// A folder whose pages deflate slowly enough to be stopped in the middle: incompressible bytes.
class StoppedWork : public testing::TestWithParam<int> {
 protected:
  // Runs once for the whole suite: writing 96 pages of 1 MB again for each signal would be slow.
  // The tests share the folder and so must only read it; their outputs go to folders of their own.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    testing_support::WriteFiles(*folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(*folder_ / "viewer", testing_support::kFakeViewer);
    // The seed is fixed, so each run gets the same pages. The generator runs on from page to page,
    // so the pages differ from one another.
    std::mt19937_64 random(21);
    std::string page(size_t{1} << 20, '\0');
    for (int i = 0; i < 96; ++i) {
      for (size_t at = 0; at + 8 <= page.size(); at += 8) {
        const uint64_t word = random();
        std::memcpy(page.data() + at, &word, 8);
      }
      testing_support::WriteFile(*folder_ / ("book/noise/" + std::to_string(i) + ".bin"), page);
    }
  }
  static void TearDownTestSuite() { delete folder_; }

  // Runs the program on one core, so that its work takes long enough to be stopped.
  static std::unique_ptr<ProgramRun> OnOneCore(std::vector<std::string> args, int err_fd) {
    // The mask of the test is kept, to be put back after the spawn; the program inherits the
    // narrowed one that is in force when it starts.
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first core this process may use. Core 0 may be outside its set, and asking for it
    // alone would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
    auto run = std::make_unique<ProgramRun>(std::move(args), -1, err_fd);
    sched_setaffinity(0, sizeof all, &all);
    return run;
  }

  static TempFolder* folder_;
};

TempFolder* StoppedWork::folder_ = nullptr;

// Gives the paths of files whose name holds ".tmp-", the mark of a book still being written;
// subfolders are not searched.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

TEST_P(StoppedWork, ABuildStoppedInItsMiddleLeavesNothingAndEndsByTheSignal) {
  const int signal_number = GetParam();
  Terminal terminal;
  if (terminal.slave < 0) GTEST_SKIP() << "no pseudo-terminal can be made here";
  TempFolder out;
  testing_support::WriteFile(out / "my.book", "the older book");
  auto run = OnOneCore(
      {"build", *folder_ / "book", "-o", out / "my.book", "--viewer", *folder_ / "viewer"},
      terminal.slave);
  // The progress bar on the terminal says the build is under way, and the temporary book is there.
  const std::string drawn = terminal.read(" files, ", std::chrono::seconds(60));
  ASSERT_NE(drawn.find(" files, "), std::string::npos) << "no progress: " << drawn;
  // Proves that the signal meets a half-written book; otherwise finding no temporary file
  // afterwards would show nothing.
  ASSERT_EQ(TemporaryFiles(out.path()).size(), 1u);
  ASSERT_EQ(::kill(run->pid(), signal_number), 0);
  const int status = run->wait();
  // The program has to clean up and still die by the signal, so that a calling shell sees it was
  // stopped and did not merely fail.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signal_number);
  EXPECT_EQ(TemporaryFiles(out.path()), std::vector<std::string>{});
  // The older book must stay untouched until a finished one takes its place.
  EXPECT_EQ(testing_support::ReadFile(out / "my.book"), "the older book");
  // The line is blanked: it ends in spaces between two carriage returns.
  ::close(terminal.slave);
  // With the program gone and this end closed, the read below ends as soon as the pending output
  // is taken, and does not wait out its 5 seconds.
  terminal.slave = -1;
  const std::string all = terminal.read("never", std::chrono::seconds(5));
  const size_t last_draw = all.rfind(" files, ");
  ASSERT_NE(last_draw, std::string::npos);
  // The search starts one before the last character, to step over the final carriage return and
  // find the one before it. For a text ending in "\r   \r" the tail is those 5 characters.
  const std::string tail = all.substr(all.rfind('\r', all.size() - 2));
  EXPECT_GE(tail.size(), 3u);
  // Behind the first carriage return, the first character that is not a blank must be the last
  // one: index 4 in a tail of 5.
  EXPECT_EQ(tail.find_first_not_of(" ", 1), tail.size() - 1)
      << "not blanked: " << all.substr(last_draw);
  EXPECT_EQ(tail.back(), '\r');
}

TEST_P(StoppedWork, AnExtractionStoppedInItsMiddleLeavesNoHalfWrittenFile) {
  const int signal_number = GetParam();
  // One large page, whose file is stopped while it is written: it appears as its writing starts.
  TempFolder out;
  testing_support::WriteFiles(out / "book", testing_support::SampleFolder());
  std::mt19937_64 random(18);
  // 24 MB, so that writing the file takes long enough for the signal to land in the middle.
  std::string big(size_t{24} << 20, '\0');
  for (size_t at = 0; at + 8 <= big.size(); at += 8) {
    const uint64_t word = random();
    std::memcpy(big.data() + at, &word, 8);
  }
  testing_support::WriteFile(out / "book/big.bin", big);
  const auto built = testing_support::RunBuilder(
      {"build", out / "book", "-o", out / "big.book", "--viewer", *folder_ / "viewer"});
  ASSERT_EQ(built.code, kExitDone) << built.err;
  auto run = OnOneCore({"extract", out / "big.book", out / "pages"}, -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Looks every 100 microseconds, to send the signal soon after the file appears. The name is in
  // upper case because the record's name is.
  while (!PathExists(out / "pages/BIG.BIN") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  ASSERT_EQ(::kill(run->pid(), signal_number), 0);
  const int status = run->wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << run->err();
  EXPECT_EQ(WTERMSIG(status), signal_number);
  // Gone, or whole when its writing was over before the stop.
  if (PathExists(out / "pages/BIG.BIN")) {
    // Both outcomes are right, as the writing may win the race; a file of any other size would be
    // a half-written one.
    EXPECT_EQ(testing_support::ReadFile(out / "pages/BIG.BIN").size(), big.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedWork, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           // Names the cases INT, TERM and HUP in place of 0, 1 and 2; GoogleTest
                           // allows only letters, digits and underscores here.
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace ebook
