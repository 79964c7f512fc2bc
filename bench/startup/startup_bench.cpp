// The viewer's start-up against a minimal web view program: the time from process start to the
// first page's DocumentComplete and the peak memory of each program's whole process tree.
//
//   startup_bench [--runs <n>] [--minimal <program>] [--builder <ebook-build>] [--sample-ms <n>]
//                 <book>...
//   startup_bench --compare [--runs <n>] [--sample-ms <n>] [--evict] [--load <threads>]
//                 [--alternate] [--seed <n>] <book> <large book>
//
// With --compare the two books run in turn against each other instead: the large book's time to
// its first page against the first book's, and its main process's peak memory beyond it. Which of
// the two goes first in each pair is drawn at random (--alternate: turn about). --evict drops both
// files from the page cache before every run (posix_fadvise DONTNEED, checked with mincore);
// --load keeps that many threads spinning beside the runs, as a busy machine does.
//
// Builds nothing: each book must exist. It is extracted with ebook-build so that the minimal
// program serves the same bytes; the viewer's first run tells the page and the window size that
// the minimal program then uses. After one warm-up run of each, the two run alternately.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "child_process.h"
#include "probe_line.h"
#include "traced_run.h"
#include "viewer/first_page_probe.h"

namespace fs = std::filesystem;
using ebook::bench::TracedRun;

namespace {

constexpr double kTimeTarget = 1.2;
constexpr double kMemoryTarget = 1.2;
// A large book against a small one (--compare).
constexpr double kLargeBookTimeTarget = 1.3;
constexpr double kLargeBookExtraMiB = 32;

struct Options {
  int runs = 10;
  int sample_ms = 5;
  bool compare = false;
  bool evict = false;
  bool alternate = false;
  unsigned load_threads = 0;
  uint64_t seed = 0;
  std::string minimal;
  std::string builder;
  std::vector<std::string> books;
};

[[noreturn]] void Usage(const char* problem) {
  std::fprintf(
      stderr,
      "startup_bench: %s\n"
      "usage: startup_bench [--runs <n>] [--minimal <program>] [--builder <ebook-build>]\n"
      "                     [--sample-ms <n>] [--alternate] [--seed <n>] <book>...\n"
      "       startup_bench --compare [--runs <n>] [--sample-ms <n>] [--evict]\n"
      "                     [--load <threads>] [--alternate] [--seed <n>] <book> <large>\n",
      problem);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  options.minimal = (here / "minimal_view").string();
  options.builder = (here / "ebook-build").string();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage((argument + " needs a value").c_str());
      return argv[++i];
    };
    if (argument == "--runs") {
      options.runs = std::atoi(value().c_str());
      if (options.runs < 1) Usage("--runs must be at least 1");
    } else if (argument == "--sample-ms") {
      options.sample_ms = std::atoi(value().c_str());
      if (options.sample_ms < 1) Usage("--sample-ms must be at least 1");
    } else if (argument == "--compare") {
      options.compare = true;
    } else if (argument == "--evict") {
      options.evict = true;
    } else if (argument == "--alternate") {
      options.alternate = true;
    } else if (argument == "--load") {
      options.load_threads = static_cast<unsigned>(std::atoi(value().c_str()));
    } else if (argument == "--seed") {
      options.seed = std::strtoull(value().c_str(), nullptr, 10);
    } else if (argument == "--minimal") {
      options.minimal = value();
    } else if (argument == "--builder") {
      options.builder = value();
    } else if (!argument.empty() && argument[0] == '-') {
      Usage(("unknown option " + argument).c_str());
    } else {
      options.books.push_back(fs::absolute(argument).string());
    }
  }
  if (options.books.empty()) Usage("no book given");
  if (options.compare && options.books.size() != 2) Usage("--compare takes two books");
  if (options.seed == 0)
    options.seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return options;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MiB(double kb) {
  return kb / 1024;
}

// A fresh folder for one run's per-user files (the bookmark store, the engine's data), removed
// after the run: every run starts as the first one on a machine.
class RunFolder {
 public:
  explicit RunFolder(const fs::path& parent) {
    std::string pattern = (parent / "run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Drops a file's pages from the page cache; the share of its pages still cached after, or a
// negative number when the file could not be asked.
double EvictFromPageCache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  double cached = -1;
  // Written pages not yet on disk cannot be dropped: a book just made is written out first.
  if (fstat(fd, &st) == 0 && fdatasync(fd) == 0 &&
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0) {
    cached = 0;
    const size_t size = static_cast<size_t>(st.st_size);
    void* mapped = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (mapped != MAP_FAILED) {
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> resident((size + page - 1) / page);
      if (mincore(mapped, size, resident.data()) == 0) {
        size_t in = 0;
        for (const unsigned char r : resident) in += r & 1;
        cached = resident.empty() ? 0 : static_cast<double>(in) / resident.size();
      }
      munmap(mapped, size);
    }
  }
  close(fd);
  return cached;
}

// Threads that spin until it goes: a machine busy with other work.
class CpuLoad {
 public:
  explicit CpuLoad(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
      });
  }
  ~CpuLoad() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

class Bench {
 public:
  Bench(const Options& options, fs::path work) : options_(options), work_(std::move(work)) {}

  TracedRun Run(const std::vector<std::string>& arguments, bool probe) const {
    RunFolder folder(work_);
    ebook::bench::TraceOptions trace;
    trace.sample_ms = options_.sample_ms;
    trace.environment = {{"XDG_CONFIG_HOME", (folder.path() / "config").string()},
                         {"XDG_CACHE_HOME", (folder.path() / "cache").string()},
                         {"XDG_DATA_HOME", (folder.path() / "data").string()},
                         {"TMPDIR", folder.path().string()}};
    if (probe) trace.environment[ebook::kStartupProbeVariable] = "1";
    TracedRun run = ebook::bench::RunTraced(arguments, trace);
    if (!run.reported || run.exit_status != 0) {
      throw std::runtime_error(arguments[0] +
                               (run.reported ? " did not end well" : " reported no page") +
                               " (exit status " + std::to_string(run.exit_status) +
                               "); its output:\n" + run.other_output);
    }
    return run;
  }

  void MeasureBook(const std::string& book) const {
    const fs::path pages = work_ / "pages";
    fs::remove_all(pages);
    std::fflush(stdout);  // the builder writes to the same output
    if (ebook::bench::RunProgram({options_.builder, "extract", book, pages.string()}) != 0)
      throw std::runtime_error(options_.builder + " could not extract " + book);
    const std::vector<std::string> viewer = {book};
    const TracedRun first = Run(viewer, true);
    const std::optional<std::string> page = ebook::bench::PageNameOf(first.address);
    if (!page) throw std::runtime_error("the first page " + first.address + " is not a book page");
    const std::vector<std::string> minimal = {
        options_.minimal, pages.string(), *page,
        std::to_string(first.width) + "x" + std::to_string(first.height)};
    const TracedRun minimal_first = Run(minimal, false);
    if (minimal_first.address != "minimal-page://ebook/" + *page)
      std::fprintf(stderr, "startup_bench: warning: the minimal program showed %s, not %s\n",
                   minimal_first.address.c_str(), page->c_str());
    if (minimal_first.width != first.width || minimal_first.height != first.height)
      std::fprintf(stderr,
                   "startup_bench: warning: the minimal window is %dx%d, the viewer's %dx%d\n",
                   minimal_first.width, minimal_first.height, first.width, first.height);

    const uintmax_t book_bytes = fs::file_size(book);
    std::printf("\n%s: %.2f MiB, first page %s, window %dx%d, %d runs each after a warm-up\n",
                book.c_str(), static_cast<double>(book_bytes) / (1024 * 1024), page->c_str(),
                first.width, first.height, options_.runs);
    std::printf("%4s  %10s %10s  %12s %12s  %12s %12s  %9s\n", "run", "viewer ms", "minimal ms",
                "viewer MiB", "minimal MiB", "viewer HWM", "minimal HWM", "processes");
    std::vector<TracedRun> viewers;
    std::vector<TracedRun> minimals;
    std::mt19937_64 order(options_.seed);
    for (int i = 0; i < options_.runs; ++i) {
      // In a random order (or turn about), so that a machine that speeds up or slows down
      // favours neither.
      if (options_.alternate ? i % 2 == 0 : (order() & 1) == 0) {
        viewers.push_back(Run(viewer, true));
        minimals.push_back(Run(minimal, false));
      } else {
        minimals.push_back(Run(minimal, false));
        viewers.push_back(Run(viewer, true));
      }
      const TracedRun& v = viewers.back();
      const TracedRun& m = minimals.back();
      std::printf("%4d  %10.1f %10.1f  %12.1f %12.1f  %12.1f %12.1f  %4zu %4zu\n", i + 1,
                  v.seconds_to_report * 1000, m.seconds_to_report * 1000, MiB(v.peak_rss_sum_kb),
                  MiB(m.peak_rss_sum_kb), MiB(v.hwm_sum_kb), MiB(m.hwm_sum_kb), v.processes,
                  m.processes);
    }
    Summarise(viewers, minimals, static_cast<double>(book_bytes) / 1024);
  }

  void CompareBooks(const std::string& small, const std::string& large) const {
    const std::vector<std::string> first = {small};
    const std::vector<std::string> second = {large};
    const TracedRun small_first = Run(first, true);
    const TracedRun large_first = Run(second, true);
    std::mt19937_64 order(options_.seed);
    std::printf("\norder of each pair: %s; page cache: %s; load: %u spinning threads\n",
                options_.alternate ? "turn about"
                                   : ("random, --seed " + std::to_string(options_.seed)).c_str(),
                options_.evict ? "both files evicted before every run" : "warm",
                options_.load_threads);
    std::vector<double> still_cached;
    const auto run = [&](const std::vector<std::string>& book) {
      if (options_.evict) {
        for (const std::string& path : {small, large}) {
          const double cached = EvictFromPageCache(path);
          if (cached < 0) {
            std::fprintf(stderr, "startup_bench: warning: could not evict %s\n", path.c_str());
          }
          still_cached.push_back(cached);
        }
      }
      return Run(book, true);
    };
    std::printf(
        "\n%s: %.2f MiB, first page %s\n%s: %.2f MiB, first page %s\n%d runs each after a "
        "warm-up\n",
        small.c_str(), static_cast<double>(fs::file_size(small)) / (1024 * 1024),
        small_first.address.c_str(), large.c_str(),
        static_cast<double>(fs::file_size(large)) / (1024 * 1024), large_first.address.c_str(),
        options_.runs);
    std::printf("%4s  %10s %10s  %12s %12s  %12s %12s\n", "run", "small ms", "large ms",
                "small main", "large main", "small tree", "large tree");
    std::vector<TracedRun> smalls;
    std::vector<TracedRun> larges;
    const CpuLoad load(options_.load_threads);
    for (int i = 0; i < options_.runs; ++i) {
      const bool small_first_now = options_.alternate ? i % 2 == 0 : (order() & 1) == 0;
      if (small_first_now) {
        smalls.push_back(run(first));
        larges.push_back(run(second));
      } else {
        larges.push_back(run(second));
        smalls.push_back(run(first));
      }
      const TracedRun& s = smalls.back();
      const TracedRun& l = larges.back();
      std::printf("%4d  %10.1f %10.1f  %12.1f %12.1f  %12.1f %12.1f\n", i + 1,
                  s.seconds_to_report * 1000, l.seconds_to_report * 1000, MiB(s.main_max_rss_kb),
                  MiB(l.main_max_rss_kb), MiB(s.peak_rss_sum_kb), MiB(l.peak_rss_sum_kb));
    }
    const auto time = [](const TracedRun& run) { return run.seconds_to_report * 1000; };
    const auto main_rss = [](const TracedRun& run) { return run.main_max_rss_kb; };
    const auto peak = [](const TracedRun& run) { return run.peak_rss_sum_kb; };
    const double small_ms = MedianOf(smalls, time);
    const double large_ms = MedianOf(larges, time);
    std::printf("\nmedian time from start to the first page: small %.1f ms, large %.1f ms\n",
                small_ms, large_ms);
    PrintRatio("time: large / small", large_ms / small_ms, kLargeBookTimeTarget);
    const double extra = MiB(MedianOf(larges, main_rss) - MedianOf(smalls, main_rss));
    std::printf(
        "median peak memory of the main process (wait4 max RSS): small %.1f MiB, large "
        "%.1f MiB\n",
        MiB(MedianOf(smalls, main_rss)), MiB(MedianOf(larges, main_rss)));
    std::printf("  %-52s %7.1f MiB  (target <= %.0f MiB)  %s\n", "memory: large - small", extra,
                kLargeBookExtraMiB, extra <= kLargeBookExtraMiB ? "met" : "MISSED");
    std::printf("  the whole process tree (largest sum of RSS): small %.1f MiB, large %.1f MiB\n",
                MiB(MedianOf(smalls, peak)), MiB(MedianOf(larges, peak)));
    if (options_.evict) {
      const double worst =
          still_cached.empty() ? 0 : *std::max_element(still_cached.begin(), still_cached.end());
      const bool failed =
          std::find(still_cached.begin(), still_cached.end(), -1.0) != still_cached.end();
      if (failed) {
        std::printf("  eviction: posix_fadvise could not be asked for every run: NOT evicted\n");
      } else if (worst > 0.05) {
        std::printf(
            "  eviction: up to %.0f%% of a file stayed cached (pages mapped by others): "
            "partly evicted\n",
            worst * 100);
      } else {
        std::printf("  eviction: at most %.1f%% of a file stayed cached after each request\n",
                    worst * 100);
      }
    }
  }

 private:
  template <typename Field>
  static double MedianOf(const std::vector<TracedRun>& runs, Field field) {
    std::vector<double> values;
    for (const TracedRun& run : runs) values.push_back(static_cast<double>(field(run)));
    return Median(values);
  }

  static void PrintRatio(const char* label, double ratio, double target) {
    std::printf("  %-52s %7.3f x  (target <= %.1f x)  %s\n", label, ratio, target,
                ratio <= target ? "met" : "MISSED");
  }

  static void Summarise(const std::vector<TracedRun>& viewers,
                        const std::vector<TracedRun>& minimals, double book_kb) {
    const auto time = [](const TracedRun& run) { return run.seconds_to_report * 1000; };
    const auto own_ms = [](const TracedRun& run) { return run.reported_ms; };
    const auto peak = [](const TracedRun& run) { return run.peak_rss_sum_kb; };
    const auto hwm = [](const TracedRun& run) { return run.hwm_sum_kb; };
    const auto main_rss = [](const TracedRun& run) { return run.main_max_rss_kb; };

    const double viewer_ms = MedianOf(viewers, time);
    const double minimal_ms = MedianOf(minimals, time);
    std::printf("\nmedian time from start to the first page: viewer %.1f ms, minimal %.1f ms\n",
                viewer_ms, minimal_ms);
    std::printf("  (as the programs count it from the kernel's start time: %.0f ms and %.0f ms)\n",
                MedianOf(viewers, own_ms), MedianOf(minimals, own_ms));
    PrintRatio("time: viewer / minimal", viewer_ms / minimal_ms, kTimeTarget);
    // Less moved by a busy machine: the fastest runs, and the ratio within each pair of runs.
    std::vector<double> pair_ratios;
    double viewer_fastest = viewers.front().seconds_to_report;
    double minimal_fastest = minimals.front().seconds_to_report;
    for (size_t i = 0; i < viewers.size(); ++i) {
      pair_ratios.push_back(viewers[i].seconds_to_report / minimals[i].seconds_to_report);
      viewer_fastest = std::min(viewer_fastest, viewers[i].seconds_to_report);
      minimal_fastest = std::min(minimal_fastest, minimals[i].seconds_to_report);
    }
    std::printf(
        "  fastest runs: viewer %.1f ms, minimal %.1f ms, ratio %.3f x; median ratio of the "
        "pairs %.3f x\n",
        viewer_fastest * 1000, minimal_fastest * 1000, viewer_fastest / minimal_fastest,
        Median(pair_ratios));

    const double viewer_peak = MedianOf(viewers, peak);
    const double minimal_peak = MedianOf(minimals, peak);
    std::printf("median peak memory, the largest sum of RSS over the process tree:\n");
    std::printf("  viewer %.1f MiB, minimal %.1f MiB, book %.2f MiB\n", MiB(viewer_peak),
                MiB(minimal_peak), MiB(book_kb));
    PrintRatio("memory: viewer / (minimal + book)", viewer_peak / (minimal_peak + book_kb),
               kMemoryTarget);
    const double viewer_hwm = MedianOf(viewers, hwm);
    const double minimal_hwm = MedianOf(minimals, hwm);
    std::printf("  by the sum of each process's VmHWM: viewer %.1f MiB, minimal %.1f MiB\n",
                MiB(viewer_hwm), MiB(minimal_hwm));
    PrintRatio("memory by VmHWM: viewer / (minimal + book)", viewer_hwm / (minimal_hwm + book_kb),
               kMemoryTarget);
    std::printf("  main process alone (wait4 max RSS): viewer %.1f MiB, minimal %.1f MiB\n",
                MiB(MedianOf(viewers, main_rss)), MiB(MedianOf(minimals, main_rss)));
  }

  const Options& options_;
  fs::path work_;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  for (const std::string& program : {options.minimal, options.builder}) {
    if (access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "startup_bench: %s is not there (build it first)\n", program.c_str());
      return 1;
    }
  }
  // Engine helpers whose parent ended are handed to us, so they are counted and waited for.
  if (!ebook::bench::BecomeSubreaper())
    std::fprintf(stderr, "startup_bench: warning: helpers that outlive their parent are missed\n");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || *platform == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::printf("platform %s, memory sampled every %d ms\n", std::getenv("QT_QPA_PLATFORM"),
              options.sample_ms);

  const char* temporary = std::getenv("TMPDIR");
  std::string pattern =
      (fs::path(temporary && *temporary ? temporary : "/tmp") / "ebook-startup-bench-XXXXXX")
          .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "startup_bench: cannot make %s\n", pattern.c_str());
    return 1;
  }
  const fs::path work = pattern;
  int status = 0;
  try {
    const Bench bench(options, work);
    if (options.compare) {
      bench.CompareBooks(options.books[0], options.books[1]);
    } else {
      for (const std::string& book : options.books) bench.MeasureBook(book);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}
