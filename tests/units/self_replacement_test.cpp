#include "units/self_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/os_files.h"
#include "os/processes.h"
#include "units/archive_writer.h"
#include "units/delay_with_messages.h"
#include "units/file_helpers.h"
#include "without_root_powers.h"

extern char** environ;

namespace ebook {
namespace {

namespace fs = std::filesystem;
using LogLine = std::map<std::string, std::string>;

constexpr char kPage[] = "<p>the new edition</p>";

// Real probe processes in a folder of this test's own.
class SelfReplacementTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(SystemTempPath()) /
            ("ebook-selfrep-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "elsewhere");
  }
  void TearDown() override {
    // Folders a test made read-only must become writable again to be removed.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_directory() && !entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::remove_all(root_);
  }

  fs::path NewFolder() {
    const fs::path folder = root_ / ("book" + std::to_string(++folders_));
    fs::create_directories(folder);
    return fs::canonical(folder);
  }

  // Copies the probe into `folder` as `name`, with a book appended when `with_book`.
  static Bytes InstallProbe(const fs::path& folder, const std::string& name, bool with_book,
                            unsigned mode = 0755) {
    Bytes bytes;
    EXPECT_TRUE(ReadWholeFile(SELF_REPLACEMENT_PROBE, bytes));
    if (with_book) AppendRecord(bytes, "INDEX.HTM", kPage);
    EXPECT_TRUE(WriteWholeFile((folder / name).string(), bytes));
    EXPECT_TRUE(SetPermissionBits((folder / name).string(), mode));
    return bytes;
  }

  // Runs `program` from `cwd` until it ends (killed after a bound); returns its exit code and
  // keeps its stderr for Stderr(). Detached children inherit the same stderr file.
  int RunProbe(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
               uint32_t wait_ms = kDeleteWaitLimitMs) {
    const pid_t pid = SpawnProbe(program, args, cwd, wait_ms);
    return pid < 0 ? -1 : AwaitExit(pid, program);
  }

  // Starts `program` as RunProbe does and returns its pid (-1 when it cannot start).
  pid_t SpawnProbe(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& cwd, uint32_t wait_ms = kDeleteWaitLimitMs) {
    std::vector<std::string> texts = {program.string()};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = {"SELF_REPLACEMENT_PROBE_WAIT_MS=" +
                                          std::to_string(wait_ms)};
    for (char** e = environ; *e != nullptr; ++e) env_texts.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& t : texts) argv.push_back(t.data());
    for (std::string& t : env_texts) envp.push_back(t.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    stderr_path_ = root_ / ("stderr" + std::to_string(++runs_));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program << ": " << spawned;
      return -1;
    }
    return pid;
  }

  // The exit code of the child `pid`, killed after a bound.
  static int AwaitExit(pid_t pid, const fs::path& program) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() const {
    Bytes text;
    ReadWholeFile(stderr_path_.string(), text);
    return text;
  }

  static std::vector<LogLine> Log(const fs::path& folder) {
    Bytes text;
    ReadWholeFile((folder / "probe.log").string(), text);
    std::vector<std::string> rows, fields;
    std::vector<LogLine> lines;
    SplitString(text, "\n", rows, false);
    for (const std::string& row : rows) {
      SplitString(row, "\t", fields, false);
      LogLine& line = lines.emplace_back();
      for (const std::string& field : fields) {
        const size_t equals = field.find('=');
        if (equals != std::string::npos) line[field.substr(0, equals)] = field.substr(equals + 1);
      }
    }
    return lines;
  }

  // Polls the log for the line of the probe named `name` (a detached copy ends on its own time).
  static std::optional<LogLine> AwaitLogLine(const fs::path& folder, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      for (const LogLine& line : Log(folder)) {
        if (line.at("name") == name) return line;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

  static std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static void MakeNonEmptyFolder(const fs::path& path, fs::perms perms) {
    fs::create_directories(path);
    ASSERT_TRUE(WriteWholeFile((path / "inside").string(), "x"));
    fs::permissions(path, perms);
  }

  fs::path root_;
  fs::path stderr_path_;
  int folders_ = 0;
  int runs_ = 0;
};

TEST_F(SelfReplacementTest, NormalStartOnlyEntersTheProgramsFolder) {
  const fs::path folder = NewFolder();
  InstallProbe(folder, "viewer", false);
  ASSERT_TRUE(WriteWholeFile((folder / "temp0a0.exe").string(), "left alone"));
  EXPECT_EQ(RunProbe(folder / "viewer", {}, root_ / "elsewhere"), 0);
  const auto log = Log(folder);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].at("args"), "");
  EXPECT_EQ(log[0].at("outcome"), "continue");
  EXPECT_EQ(log[0].at("cwd"), folder.string());
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"probe.log", "temp0a0.exe", "viewer"}));
  EXPECT_EQ(Stderr(), "");
}

TEST_F(SelfReplacementTest, DelTempRemovesTheReplacerInAnyCaseOnlyForTheExactFirstArgument) {
  const struct Case {
    std::vector<std::string> args;
    std::vector<std::string> replacers;  // files in the folder under a spelling of its name
    bool read_only;
    bool removed;
  } cases[] = {
      {{"deltemp"}, {"temp0a0.exe"}, false, true},
      {{"deltemp"}, {"temp0a0.exe"}, true, true},
      {{"deltemp", "PAGE.HTM"}, {"temp0a0.exe"}, false, true},
      {{"deltemp"}, {"TEMP0A0.EXE"}, true, true},
      {{"deltemp"}, {"TEMP0A0.EXE", "Temp0a0.Exe", "temp0a0.exe"}, false, true},
      {{"deltemp"}, {}, false, false},  // nothing to wait for
      {{"DELTEMP"}, {"temp0a0.exe", "TEMP0A0.EXE"}, false, false},
      {{"Deltemp"}, {"temp0a0.exe"}, false, false},
      {{"PAGE.HTM", "deltemp"}, {"TEMP0A0.EXE"}, false, false},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    InstallProbe(folder, "viewer", false);
    // Names that only look like the replacer's stay.
    ASSERT_TRUE(WriteWholeFile((folder / "temp0a0.exe.old").string(), "kept"));
    ASSERT_TRUE(WriteWholeFile((folder / "xTEMP0A0.EXE").string(), "kept"));
    for (const std::string& name : c.replacers) {
      ASSERT_TRUE(WriteWholeFile((folder / name).string(), "finished replacer"));
      if (c.read_only) {
        ASSERT_TRUE(SetPermissionBits((folder / name).string(), 0444));
      }
    }
    const std::string label = c.args[0] + " case " + std::to_string(folders_);

    EXPECT_EQ(RunProbe(folder / "viewer", c.args, root_ / "elsewhere"), 0) << label;
    std::vector<std::string> expected = {"probe.log", "temp0a0.exe.old", "viewer", "xTEMP0A0.EXE"};
    if (!c.removed) expected.insert(expected.end(), c.replacers.begin(), c.replacers.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(folder), expected) << label;
    const auto log = Log(folder);
    ASSERT_EQ(log.size(), 1u) << label;
    EXPECT_EQ(log[0].at("outcome"), "continue") << label;
    EXPECT_EQ(Stderr(), "") << label;
  }
}

TEST_F(SelfReplacementTest, DelTempGivesUpOnWhatCannotBeDeleted) {
  // A non-empty folder under the name: unlink refuses it, whoever runs the test.
  const fs::path folder = NewFolder();
  InstallProbe(folder, "viewer", false);
  MakeNonEmptyFolder(folder / "temp0a0.exe", fs::perms(0555));
  EXPECT_EQ(RunProbe(folder / "viewer", {"deltemp"}, root_ / "elsewhere", 200), 0);
  EXPECT_NE(Stderr().find("gave up deleting temp0a0.exe after 200 ms"), std::string::npos)
      << Stderr();
  ASSERT_EQ(Log(folder).size(), 1u);
  EXPECT_EQ(Log(folder)[0].at("outcome"), "continue");
  EXPECT_TRUE(IsFolder((folder / "temp0a0.exe").string()));
  EXPECT_EQ(PermissionBits((folder / "temp0a0.exe").string()), 0755u);  // read-only was cleared
}

TEST_F(SelfReplacementTest, ReplacerWritesItsImageOverTheOldCopyAndTheChainCleansUp) {
  const struct Case {
    const char* name;
    bool old_exists;
  } cases[] = {
      {"temp0a0.exe", true},
      {"TEMP0A0.EXE", true},
      {"Temp0a0.Exe", true},
      {"temp0a0.exe", false},  // the old copy is gone already: written all the same
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + (c.old_exists ? "" : " without old copy");
    const fs::path folder = NewFolder();
    const Bytes image = InstallProbe(folder, c.name, true, 0750);
    if (c.old_exists) {
      ASSERT_TRUE(WriteWholeFile((folder / "old.exe").string(), "the old edition"));
      ASSERT_TRUE(SetPermissionBits((folder / "old.exe").string(), 0400));
    }
    // A relative first argument is taken in the program's folder, not in the caller's.
    EXPECT_EQ(RunProbe(folder / c.name, {"old.exe"}, root_ / "elsewhere"), 0) << label;
    const auto replacer = AwaitLogLine(folder, c.name);
    const auto restarted = AwaitLogLine(folder, "old.exe");
    ASSERT_TRUE(replacer && restarted) << label;
    EXPECT_EQ(replacer->at("args"), "old.exe") << label;
    EXPECT_EQ(replacer->at("outcome"), "quit") << label;
    EXPECT_EQ(restarted->at("args"), "deltemp") << label;
    EXPECT_EQ(restarted->at("outcome"), "continue") << label;
    EXPECT_EQ(restarted->at("cwd"), folder.string()) << label;
    EXPECT_NE(restarted->at("sid"), replacer->at("sid")) << label << ": not detached";

    Bytes written;
    EXPECT_TRUE(ReadWholeFile((folder / "old.exe").string(), written)) << label;
    EXPECT_TRUE(written == image) << label << ": not the replacer's image";
    EXPECT_EQ(PermissionBits((folder / "old.exe").string()).value_or(0) & 0111, 0110u) << label;
    // The restarted copy removes the replacer under whatever spelling it had.
    EXPECT_FALSE(PathExists((folder / c.name).string())) << label;
    EXPECT_EQ(Log(folder).size(), 2u) << label;
    EXPECT_EQ(Stderr(), "") << label;
  }
}

// Linux lets a running program's file be deleted and rewritten, so only asking the processes shows
// that a copy still runs it. A stand-in for the old copy (a long sleep) runs the file that the
// replacer must replace; the replacer waits until it has ended, or gives up after its limit.
TEST_F(SelfReplacementTest, ReplacerWaitsUntilNoProcessRunsTheOldCopy) {
  const struct Case {
    const char* label;
    uint32_t limit_ms;
    bool old_copy_ends;  // killed while the replacer waits, or left running past the limit
  } cases[] = {
      {"old copy ends", 20000, true},
      {"old copy runs on", 300, false},
  };
  Bytes sleeper;
  ASSERT_TRUE(ReadWholeFile("/bin/sleep", sleeper));
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const Bytes image = InstallProbe(folder, "TEMP0A0.EXE", true);
    const fs::path old_copy = folder / "old.exe";
    ASSERT_TRUE(WriteWholeFile(old_copy.string(), sleeper));
    ASSERT_TRUE(SetPermissionBits(old_copy.string(), 0755));
    const pid_t running = SpawnProbe(old_copy, {"60"}, folder);
    ASSERT_GT(running, 0) << c.label;
    // Until the stand-in has really become the program of that file.
    const std::string link = "/proc/" + std::to_string(running) + "/exe";
    for (int i = 0; i < 500 && fs::read_symlink(link).filename() != "old.exe"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));

    const pid_t replacer =
        SpawnProbe(folder / "TEMP0A0.EXE", {"old.exe"}, root_ / "elsewhere", c.limit_ms);
    ASSERT_GT(replacer, 0) << c.label;
    int status = 0;
    if (c.old_copy_ends) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(::waitpid(replacer, &status, WNOHANG), 0) << c.label << ": did not wait";
      Bytes now;
      EXPECT_TRUE(ReadWholeFile(old_copy.string(), now) && now == sleeper)
          << c.label << ": replaced while it runs";
      ::kill(running, SIGKILL);
      ::waitpid(running, &status, 0);
    }
    EXPECT_EQ(AwaitExit(replacer, "TEMP0A0.EXE"), 0) << c.label;
    Bytes after;
    EXPECT_TRUE(ReadWholeFile(old_copy.string(), after)) << c.label;
    // The restarted copy may log before the replacer does: the replacer's own line.
    const auto replacer_line = AwaitLogLine(folder, "TEMP0A0.EXE");
    ASSERT_TRUE(replacer_line) << c.label;
    EXPECT_EQ(replacer_line->at("outcome"), "quit") << c.label;
    if (c.old_copy_ends) {
      EXPECT_EQ(Stderr(), "") << c.label;
      EXPECT_TRUE(after == image) << c.label << ": not replaced after its end";
      // The restarted copy cleans up after the replacer; let it finish before the next case.
      EXPECT_TRUE(AwaitLogLine(folder, "old.exe")) << c.label;
    } else {
      ::kill(running, SIGKILL);
      ::waitpid(running, &status, 0);
      EXPECT_NE(Stderr().find("gave up waiting for the copy running old.exe to end after 300 ms"),
                std::string::npos)
          << Stderr();
      EXPECT_TRUE(after == sleeper) << c.label << ": replaced while it runs";
    }
  }
}

TEST_F(SelfReplacementTest, ReplacerWithNothingItMayReplaceWritesNothing) {
  const struct Case {
    std::vector<std::string> args;
    bool old_is_folder;
    const char* outcome;
    const char* message;
  } cases[] = {
      {{}, false, "continue", "started without the copy to replace"},
      {{"TEMP0A0.EXE"}, false, "continue", "cannot replace itself"},
      {{"old.exe"}, true, "quit", "gave up deleting old.exe after 200 ms"},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const Bytes image = InstallProbe(folder, "TEMP0A0.EXE", true);
    if (c.old_is_folder) MakeNonEmptyFolder(folder / "old.exe", fs::perms(0755));
    const auto before = Listing(folder);
    EXPECT_EQ(RunProbe(folder / "TEMP0A0.EXE", c.args, root_ / "elsewhere", 200), 0) << c.message;
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    const auto log = Log(folder);
    ASSERT_EQ(log.size(), 1u) << c.message;
    EXPECT_EQ(log[0].at("outcome"), c.outcome) << c.message;
    auto after = Listing(folder);
    after.erase(std::find(after.begin(), after.end(), "probe.log"));
    EXPECT_EQ(after, before) << c.message;
    Bytes self;
    ReadWholeFile((folder / "TEMP0A0.EXE").string(), self);
    EXPECT_TRUE(self == image) << c.message;
  }
}

// The image comes from the running file itself, whatever happened to its name on disk since the
// start (a replacement writes a new copy there, or the file is gone).
TEST_F(SelfReplacementTest, TheImageIsTheRunningFileWhateverBecameOfItsName) {
  for (const char* action : {"delete", "replace"}) {
    const fs::path folder = NewFolder();
    InstallProbe(folder, "viewer", true);
    setenv("SELF_REPLACEMENT_PROBE_OWN_FILE", action, 1);
    const int code = RunProbe(folder / "viewer", {}, root_ / "elsewhere");
    unsetenv("SELF_REPLACEMENT_PROBE_OWN_FILE");
    EXPECT_EQ(code, 0) << action << ": " << Stderr();
    const auto log = Log(folder);
    ASSERT_EQ(log.size(), 1u) << action;
    EXPECT_EQ(log[0].at("page"), kPage) << action;
  }
}

TEST_F(SelfReplacementTest, StartDetachedLeavesNoChildBehindAndReportsExecFailures) {
  EXPECT_EQ(StartDetached((root_ / "missing").string(), {}), ENOENT);
  const fs::path folder = NewFolder();
  InstallProbe(folder, "viewer", false);
  ASSERT_EQ(StartDetached((folder / "viewer").string(), {"PAGE.HTM", "two words"}), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // not our child, not even a zombie
  EXPECT_EQ(errno, ECHILD);
  const auto line = AwaitLogLine(folder, "viewer");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->at("args"), "PAGE.HTM|two words");
  EXPECT_NE(line->at("sid"), std::to_string(::getsid(0)));
}

TEST_F(SelfReplacementTest, DeleteWithRetriesEndsWhenTheFileIsGoneOrAtItsLimit) {
  const fs::path folder = NewFolder();
  int pumps = 0;
  const auto count = [&pumps] { ++pumps; };

  EXPECT_EQ(DeleteWithRetries((folder / "missing").string(), 60000, count), DeleteOutcome::kAbsent);
  ASSERT_TRUE(WriteWholeFile((folder / "plain").string(), "x"));
  EXPECT_EQ(DeleteWithRetries((folder / "plain").string(), 60000, count), DeleteOutcome::kDeleted);
  EXPECT_EQ(pumps, 0);

  // Someone else takes the file away during the wait: the wait ends there, long before its limit.
  const fs::path stuck = folder / "stuck";
  MakeNonEmptyFolder(stuck, fs::perms(0755));
  const auto take_away = [&] {
    if (++pumps == 3) fs::rename(stuck, folder / "moved");
  };
  EXPECT_EQ(DeleteWithRetries(stuck.string(), 60000, take_away), DeleteOutcome::kAbsent);
  EXPECT_GE(pumps, 3);

  // A read-only entry that stays undeletable: its read-only attribute is cleared, other bits kept.
  MakeNonEmptyFolder(folder / "locked", fs::perms(0551));
  pumps = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(DeleteWithRetries((folder / "locked").string(), 50, count), DeleteOutcome::kGaveUp);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("gave up deleting " + (folder / "locked").string() + " after 50 ms"),
            std::string::npos)
      << message;
  EXPECT_GE(pumps, 1);
  EXPECT_EQ(PermissionBits((folder / "locked").string()), 0751u);
}

TEST_F(SelfReplacementTest, DeleteWithRetriesSucceedsOnceTheFolderAllowsIt) {
  // A read-only file in a folder without write permission.
  const fs::path locked = NewFolder() / "locked";
  fs::create_directories(locked);
  ASSERT_TRUE(WriteWholeFile((locked / "temp0a0.exe").string(), "x"));
  ASSERT_TRUE(SetPermissionBits((locked / "temp0a0.exe").string(), 0444));
  fs::permissions(locked, fs::perms(0555));
  const auto run = testing_support::RunWithoutRootPowers([&] {
    int pumps = 0;
    const auto unlock = [&] {
      if (++pumps == 3) fs::permissions(locked, fs::perms(0755));
    };
    EXPECT_EQ(DeleteWithRetries((locked / "temp0a0.exe").string(), 60000, unlock),
              DeleteOutcome::kDeleted);
    EXPECT_FALSE(PathExists((locked / "temp0a0.exe").string()));
    EXPECT_GE(pumps, 3);  // it failed until the folder allowed it
  });
  if (run == testing_support::PlainUserRun::kUnavailable)
    GTEST_SKIP() << "run as root, and no user namespace can be made to drop root's powers";
  EXPECT_EQ(run, testing_support::PlainUserRun::kPassed);
}

TEST(DelayWithMessages, WaitsAtLeastTheTimeAndKeepsPumping) {
  for (const uint32_t ms : {0u, 1u, 20u}) {
    int pumps = 0;
    const auto start = std::chrono::steady_clock::now();
    DelayWithMessages(ms, [&pumps] { ++pumps; });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    EXPECT_GE(pumps, ms < 20 ? 1 : 2) << ms;
  }
  DelayWithMessages(1, nullptr);  // no pump: a plain wait
}

TEST(DelayWithMessages, TimeIsMeasuredAcrossTheCountersWrap) {
  const struct Case {
    uint32_t start, now, ms;
    uint32_t elapsed;
    bool over;
  } cases[] = {
      {100, 100, 0, 0, false},
      {100, 110, 10, 10, false},  // the first reading may be nearly a tick old
      {100, 111, 10, 11, true},
      {0xFFFFFFF0u, 0x00000005u, 20, 21, true},
      {0xFFFFFFF0u, 0xFFFFFFFFu, 20, 15, false},
      {0xFFFFFFFFu, 0x00000000u, 0, 1, true},
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, true},  // the longest wait still ends
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TicksElapsed(c.start, c.now), c.elapsed) << c.start << " " << c.now;
    EXPECT_EQ(DelayIsOver(c.start, c.now, c.ms), c.over) << c.start << " " << c.now << " " << c.ms;
  }
}

}  // namespace
}  // namespace ebook
