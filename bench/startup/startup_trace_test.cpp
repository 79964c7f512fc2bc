#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "probe_line.h"
#include "process_tree.h"
#include "traced_run.h"

namespace fs = std::filesystem;
using namespace ebook::bench;

namespace {

TEST(ProbeLine, ReadsTheLinesOfBothPrograms) {
  struct Case {
    const char* line;
    long long ms;
    const char* address;
    int width, height;
  } cases[] = {
      {"ebook: first page complete after 812 ms: http://ebook/index.htm (window 960x680)", 812,
       "http://ebook/index.htm", 960, 680},
      {"minimal_view: first page complete after -1 ms: minimal-page://ebook/index.htm "
       "(window 3x4)",
       -1, "minimal-page://ebook/index.htm", 3, 4},
      // The address is the page's own: it may hold what the line's end looks like.
      {"ebook: first page complete after 5 ms: http://ebook/a (window 1x1).htm (window 7x8)", 5,
       "http://ebook/a (window 1x1).htm", 7, 8},
      {"ebook: first page complete after 0 ms:  (window 0x0)", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<ProbeReport> report = ParseProbeLine(c.line);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ms, c.ms);
    EXPECT_EQ(report->address, c.address);
    EXPECT_EQ(report->width, c.width);
    EXPECT_EQ(report->height, c.height);
  }
}

TEST(ProbeLine, OtherLinesAreNotReports) {
  for (const char* line : {
           "",
           "js: Uncaught ReferenceError",
           "ebook: first page complete after  ms: http://ebook/a.htm (window 1x2)",
           "ebook: first page complete after 12 ms http://ebook/a.htm (window 1x2)",
           "ebook: first page complete after 12 ms: http://ebook/a.htm",
           "ebook: first page complete after 12 ms: http://ebook/a.htm (window 1x2) later",
           "ebook: first page complete after 12 ms: http://ebook/a.htm (window 1by2)",
           "ebook: no page completed within 60000 ms",
       }) {
    EXPECT_FALSE(ParseProbeLine(line)) << line;
  }
}

TEST(ProbeLine, PageNameOfAnAddress) {
  const struct {
    const char* address;
    std::optional<std::string> page;
  } cases[] = {
      {"http://ebook/index.htm", "index.htm"},
      {"HTTP://Ebook/building/index.htm", "building/index.htm"},
      {"http://ebook/a%20b.htm#top", "a%20b.htm#top"},
      {"file:///tmp/TMP123-4567/INDEX.HTM", "INDEX.HTM"},
      {"file:///tmp/TMPDIR/TMP1-2/BUILDING/INDEX.HTM", "BUILDING/INDEX.HTM"},
      {"file:///tmp/TMP1-2/", std::nullopt},
      {"file:///tmp/TMPx-2/INDEX.HTM", std::nullopt},
      {"file:///home/reader/index.htm", std::nullopt},
      {"http://ebooks/index.htm", std::nullopt},
      {"https://www.example.org/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PageNameOf(c.address), c.page) << c.address;
}

TEST(ProcStat, TheParentFollowsTheLastParenthesis) {
  EXPECT_EQ(ParentFromStat("4242 (QtWebEngineProc) S 4200 4200 1 0 -1"), 4200);
  // A command name may hold blanks and parentheses.
  EXPECT_EQ(ParentFromStat("17 (a) S 9 (b) R 33 17 17 0"), 33);
  EXPECT_EQ(ParentFromStat("1 (init) S 0 1 1 0"), 0);
  EXPECT_FALSE(ParentFromStat("17 a S 9"));
  EXPECT_FALSE(ParentFromStat("17 (a) S"));
  EXPECT_FALSE(ParentFromStat(""));
}

TEST(ProcStatus, ReadsResidentAndHighWaterMark) {
  const std::string status =
      "Name:\tebook\nVmPeak:\t 2000000 kB\nVmHWM:\t  123456 kB\nVmRSS:\t  100000 kB\n"
      "RssAnon:\t   60000 kB\nRssFile:\t   40000 kB\n";
  const std::optional<ProcessMemory> memory = MemoryFromStatus(status);
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->rss_kb, 100000);
  EXPECT_EQ(memory->hwm_kb, 123456);
  // A zombie has no memory lines.
  EXPECT_FALSE(MemoryFromStatus("Name:\tebook\nState:\tZ (zombie)\n"));
  EXPECT_FALSE(MemoryFromStatus("VmRSS:\t 5 kB\n"));
}

// A /proc of our own making, so that the tree and its memory are known.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("startup-trace-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    std::ofstream(root_ / "self") << "not a process";
  }
  void TearDown() override { fs::remove_all(root_); }

  void Process(int pid, int parent, long rss_kb, long hwm_kb) {
    const fs::path folder = root_ / std::to_string(pid);
    fs::create_directories(folder);
    std::ofstream(folder / "stat") << pid << " (p " << pid << ") S " << parent << " 1 1 0\n";
    std::ofstream(folder / "status")
        << "Name:\tp\nVmHWM:\t" << hwm_kb << " kB\nVmRSS:\t" << rss_kb << " kB\n";
  }
  void End(int pid) { fs::remove_all(root_ / std::to_string(pid)); }

  fs::path root_;
};

TEST_F(FakeProc, FollowsTheDescendantsOfTheAncestorOnly) {
  Process(1, 0, 10, 10);
  Process(100, 1, 1000, 1000);  // the ancestor: not counted
  Process(500, 100, 200, 250);
  Process(150, 500, 30, 40);  // a grandchild listed before its parent
  Process(300, 1, 7000, 7000);
  ProcessTreeSampler sampler(100, root_.string());
  sampler.Sample();
  EXPECT_EQ(sampler.processes_seen(), 2u);
  EXPECT_EQ(sampler.peak_rss_sum_kb(), 230);

  // Later: a renderer appears below the grandchild, an outsider gets a child, one grows.
  Process(160, 150, 80, 90);
  Process(310, 300, 5000, 5000);
  Process(500, 100, 300, 400);
  sampler.Sample();
  EXPECT_EQ(sampler.processes_seen(), 3u);
  EXPECT_EQ(sampler.peak_rss_sum_kb(), 410);

  // Ended processes keep their last high-water mark; the peak stays the largest sum.
  End(160);
  Process(500, 100, 50, 400);
  sampler.Sample();
  EXPECT_EQ(sampler.peak_rss_sum_kb(), 410);
  EXPECT_EQ(sampler.hwm_sum_kb(), 400 + 40 + 90);
  EXPECT_EQ(sampler.hwm_kb(160), 90);
  EXPECT_EQ(sampler.hwm_kb(300), 0);
  EXPECT_EQ(sampler.LivingMembers().size(), 2u);
}

// A process that ends while its file is read makes the read fail; a folder in the file's place
// fails the same way. Such a process is skipped, and the sampling goes on.
TEST_F(FakeProc, AProcessThatEndsWhileItIsReadIsSkipped) {
  const auto fail_reading = [&](int pid, const char* file) {
    fs::remove(root_ / std::to_string(pid) / file);
    fs::create_directories(root_ / std::to_string(pid) / file);
  };
  Process(500, 100, 200, 250);
  Process(700, 1, 10, 10);
  fail_reading(700, "stat");
  ProcessTreeSampler sampler(100, root_.string());
  sampler.Sample();
  EXPECT_EQ(sampler.processes_seen(), 1u);
  EXPECT_EQ(sampler.peak_rss_sum_kb(), 200);

  fail_reading(500, "status");
  sampler.Sample();
  EXPECT_EQ(sampler.hwm_kb(500), 250);
  fail_reading(500, "stat");
  EXPECT_TRUE(sampler.LivingMembers().empty());
}

TracedRun Shell(const std::string& script, int timeout_ms = 60000) {
  TraceOptions options;
  options.timeout_ms = timeout_ms;
  options.environment["TRACE_TEST_WORD"] = "ten";
  return RunTraced({"/bin/sh", "-c", script}, options);
}

class RealRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(BecomeSubreaper()); }
};

TEST_F(RealRun, ReportsTheLineAndWaitsForHelpersThatOutliveTheProgram) {
  // The helper's parent ends at once; the helper still holds stderr and must be waited for.
  const fs::path mark = fs::temp_directory_path() / ("helper-done-" + std::to_string(getpid()));
  fs::remove(mark);
  const TracedRun run =
      Shell("echo before >&2; (sleep 0.3; touch '" + mark.string() +
            "') & echo \"sh: first page complete after 9 ms: http://ebook/$TRACE_TEST_WORD.htm "
            "(window 3x4)\" >&2; echo after >&2; exit 0");
  EXPECT_TRUE(run.reported);
  EXPECT_EQ(run.address, "http://ebook/ten.htm");
  EXPECT_EQ(run.reported_ms, 9);
  EXPECT_EQ(run.width, 3);
  EXPECT_EQ(run.height, 4);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.other_output, "before\nafter\n");
  EXPECT_GT(run.seconds_to_report, 0);
  EXPECT_GT(run.main_max_rss_kb, 0);
  EXPECT_GE(run.processes, 1u);
  EXPECT_TRUE(fs::exists(mark)) << "returned before the helper ended";
  fs::remove(mark);
}

TEST_F(RealRun, AProgramThatDoesNotEndIsKilledWithItsHelpers) {
  const struct {
    const char* script;
    bool reported;
  } cases[] = {
      {"sleep 30 & sleep 30", false},
      // Reported, then stuck while closing.
      {"echo 'sh: first page complete after 1 ms: x (window 1x1)' >&2; sleep 30 & sleep 30", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const TracedRun run = Shell(c.script, 300);
    EXPECT_EQ(run.reported, c.reported);
    EXPECT_EQ(run.exit_status, -1);
    EXPECT_GE(run.processes, 1u);
  }
}

TEST_F(RealRun, TheExitStatusIsKept) {
  const TracedRun run = Shell("exit 3");
  EXPECT_FALSE(run.reported);
  EXPECT_EQ(run.exit_status, 3);
}

}  // namespace
