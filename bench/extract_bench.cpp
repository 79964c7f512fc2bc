// Extracting every page of a large book into a fresh folder, against `unzip -q` of a zip made with
// `zip` from the same pages, on the same disk; with the peak memory each run adds to what the
// process held before it (VmHWM, reset before every run), the benchmarks in a random order.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "os/os_files.h"
#include "proc_text.h"
#include "run_times.h"
#include "synthetic_book.h"
#include "units/archive_image.h"
#include "units/exe_image.h"
#include "units/file_helpers.h"
#include "units/temp_page_folder.h"

namespace ebook::bench {
namespace {

namespace fs = std::filesystem;

// Set while the work folder exists, so that a failure on the way does not leave it behind.
std::string work_folder;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "extract_bench: %s\n", what.c_str());
  if (!work_folder.empty()) RemoveTree(work_folder);
  std::exit(1);
}

// Regular files below a folder and their total size: what both extractions must produce.
struct TreeSum {
  size_t files = 0;
  size_t bytes = 0;
  bool operator==(const TreeSum&) const = default;
};

TreeSum SumTree(const std::string& folder) {
  TreeSum sum;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++sum.files;
    sum.bytes += entry.file_size();
  }
  return sum;
}

// The book in memory and on disk, its pages as files and their zip, all below one work folder of
// the temporary folder that is removed at the end.
class ExtractBook {
 public:
  ExtractBook() {
    std::string pattern = SystemTempPath() + "/ebook-extract-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot create a folder in " + SystemTempPath());
    work_ = pattern;
    work_folder = work_;

    const std::vector<BookPage> pages = MakeSyntheticPages();
    expected_.files = pages.size();
    expected_.bytes = TotalContentBytes(pages);
    archive_ = BuildArchive(pages);
    book_path_ = work_ + "/book.bin";
    if (!WriteWholeFile(book_path_, archive_)) Fail("cannot write " + book_path_);

    const std::string source = work_ + "/pages/";
    if (CreateFolder(source, false) != FolderCreation::kCreated) Fail("cannot create " + source);
    for (const BookPage& page : pages) {
      MakeRecordFolders(page.name, source);
      if (!WriteWholeFile(source + page.name, page.content)) Fail("cannot write " + page.name);
    }
    zip_path_ = work_ + "/book.zip";
    if (RunProgram({"zip", "-q", "-r", zip_path_, "."}, source) != 0) Fail("zip failed");
    zip_bytes_ = fs::file_size(zip_path_);
    RemoveTree(source);
    ::sync();
  }
  ~ExtractBook() {
    RemoveTree(work_);
    work_folder.clear();
  }
  ExtractBook(const ExtractBook&) = delete;
  ExtractBook& operator=(const ExtractBook&) = delete;

  const Bytes& archive() const { return archive_; }
  const std::string& book_path() const { return book_path_; }
  const std::string& zip_path() const { return zip_path_; }

  // A new empty folder for one run, ending in "/".
  std::string fresh_folder() const {
    const std::string folder = work_ + "/out-" + std::to_string(++runs_) + "/";
    if (CreateFolder(folder, true) != FolderCreation::kCreated) Fail("cannot create " + folder);
    return folder;
  }

  // Checks one run's output and removes it, with its writes flushed, so that the next run starts
  // from the same state of the disk. False when the output is not the book's pages.
  bool check_and_remove(const std::string& folder) const {
    const bool complete = SumTree(folder) == expected_;
    RemoveTree(folder);
    ::sync();
    return complete;
  }

  std::string describe() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%zu pages, %.1f MB of content; book %.1f MB, zip %.1f MB; working in %s",
                  expected_.files, expected_.bytes / 1e6, archive_.size() / 1e6, zip_bytes_ / 1e6,
                  work_.c_str());
    return text;
  }
  size_t content_bytes() const { return expected_.bytes; }

 private:
  std::string work_;
  Bytes archive_;
  std::string book_path_;
  std::string zip_path_;
  size_t zip_bytes_ = 0;
  TreeSum expected_;
  mutable int runs_ = 0;
};

const ExtractBook& Book() {
  static const ExtractBook book;
  return book;
}

// The process's resident memory now and its peak since the last reset, in KiB; the reset (writing
// 5 to clear_refs) makes the peak that of the run that follows.
bool ResetPeakMemory() {
  FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool done = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && done;
}
long StatusKiB(const char* key) {
  const std::optional<std::string> status = ReadProcText("/proc/self/status");
  return status ? NumberField(*status, key).value_or(-1) : -1;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point begin, Clock::time_point end) {
  return std::chrono::duration<double>(end - begin).count();
}

// Runs `run` into a fresh folder once per iteration, timing it alone: `prepare` before it, the
// check and removal of its output after it are not timed. `run` returns an error text, empty on
// success.
template <typename Prepare, typename Run>
void TimeRuns(benchmark::State& state, Prepare prepare, Run run) {
  const ExtractBook& book = Book();
  long peak_extra_kib = -1;
  bool peak_known = true;
  for (auto _ : state) {
    const std::string folder = book.fresh_folder();
    prepare();
    std::string error;
    peak_known = peak_known && ResetPeakMemory();
    const long before_kib = StatusKiB("VmRSS");
    const Clock::time_point begin = Clock::now();
    try {
      error = run(folder);
    } catch (const std::exception& e) {
      error = e.what();
    }
    const Clock::time_point end = Clock::now();
    if (peak_known && before_kib >= 0) {
      peak_extra_kib = std::max(peak_extra_kib, StatusKiB("VmHWM") - before_kib);
    }
    if (error.empty() && !book.check_and_remove(folder)) error = "the output is not the pages";
    if (!error.empty()) {
      RemoveTree(folder);
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(Seconds(begin, end));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.content_bytes()));
  // The child unzip's memory is not the process's own: no figure for it.
  if (peak_known && peak_extra_kib >= 0) {
    state.counters["peak_extra_MiB"] = static_cast<double>(peak_extra_kib) / 1024;
  }
}

// What the viewer does once its own file is in memory. The image is fresh, so its index is built
// during the run as it is at start-up; copying the book into it is not timed.
void BM_ExtractPagesInto(benchmark::State& state) {
  std::optional<ArchiveImage> image;
  TimeRuns(
      state, [&] { image.emplace(Book().archive(), 0); },
      [&](const std::string& folder) {
        ExtractPagesInto(*image, folder);
        return std::string();
      });
}

// The same on one thread, for comparison with the threads' share.
void BM_ExtractPagesIntoOneThread(benchmark::State& state) {
  std::optional<ArchiveImage> image;
  TimeRuns(
      state, [&] { image.emplace(Book().archive(), 0); },
      [&](const std::string& folder) {
        ExtractPagesInto(*image, folder, 1);
        return std::string();
      });
}

// The same with reading the book file first (from the page cache, as unzip reads its zip).
void BM_LoadAndExtract(benchmark::State& state) {
  std::optional<ArchiveImage> image;
  TimeRuns(
      state, [&] { image.reset(); },
      [&](const std::string& folder) {
        image = LoadArchiveImage(Book().book_path());
        ExtractPagesInto(*image, folder);
        return std::string();
      });
}

void BM_Unzip(benchmark::State& state) {
  TimeRuns(
      state, [] {},
      [](const std::string& folder) {
        const int status = RunProgram({"unzip", "-q", Book().zip_path(), "-d", folder});
        return status == 0 ? std::string() : "unzip exited with " + std::to_string(status);
      });
}

// A few runs each, timed by hand; the summary compares medians.
constexpr int kRuns = 5;
void FewTimedRuns(benchmark::internal::Benchmark* family) {
  family->UseManualTime()->Iterations(1)->Repetitions(kRuns)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ExtractPagesInto)->Apply(FewTimedRuns);
BENCHMARK(BM_ExtractPagesIntoOneThread)->Apply(FewTimedRuns);
BENCHMARK(BM_LoadAndExtract)->Apply(FewTimedRuns);
BENCHMARK(BM_Unzip)->Apply(FewTimedRuns);

void PrintSummary(const RunTimes& times) {
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("\nAll pages into a fresh folder, median of %d runs, %u cores:\n", kRuns, cores);
  // The target holds on machines of 4 cores or more; with fewer it is shown for information.
  PrintRatio(times, "ExtractPagesInto / unzip -q", "BM_ExtractPagesInto", "BM_Unzip",
             RatioForm::kFactor, {Bound::kAtMost, 0.5});
  if (cores < 4) std::printf("(fewer than 4 cores: the target above does not apply)\n");
  if (const std::optional<double> ratio = times.ratio("BM_ExtractPagesIntoOneThread", "BM_Unzip")) {
    std::printf("%-44s %10.3f x  (one thread)\n", "ExtractPagesInto on 1 thread / unzip -q",
                *ratio);
  }
  if (const std::optional<double> ratio = times.ratio("BM_LoadAndExtract", "BM_Unzip")) {
    std::printf("%-44s %10.3f x  (reading the book file included)\n",
                "LoadArchiveImage + ExtractPagesInto / unzip", *ratio);
  }
}

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  // In a random order, so that a machine that speeds up or slows down favours none; a later
  // --benchmark_enable_random_interleaving=false wins.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("book", ebook::bench::Book().describe());
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  ebook::bench::RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  ebook::bench::PrintSummary(times);
  benchmark::Shutdown();
  return 0;
}
