// Building a large book folder with ebook-build against zipping the same folder with `zip -6`:
// the time of each (wall clock, medians of a few runs taken in turn) and the builder's peak memory
// (its ru_maxrss from wait4). Not Google Benchmark: each run is a process, timed from here.
//
// The folder is generated at start below $TMPDIR (or /tmp) and removed at the end: HTML-like pages
// of the synthetic book, in batches of 10,000 pages a folder, each batch with the style sheet and
// the pictures its pages link to, so that the builder's link checks find every file.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "os/os_files.h"
#include "synthetic_book.h"

namespace ebook::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPagesPerBatch = 10000;
constexpr size_t kMeanPageBytes = 10 * 1024;
constexpr size_t kPicturesPerBatch = 500;  // the synthetic pages link to IMG/PIC0.PNG .. PIC499.PNG
constexpr double kTimeTarget = 0.5;
constexpr double kMemoryTargetMiB = 256;

struct Options {
  size_t megabytes = 1024;
  int runs = 3;
  std::string builder;  // default: ebook-build beside this program
  std::string viewer;   // default: the builder's own default
  bool keep = false;    // leave the generated folder behind, for runs by hand
};

[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr,
               "build_bench: %s\nusage: build_bench [--megabytes <n>] [--runs <n>] "
               "[--builder <ebook-build>] [--viewer <ebook>] [--keep]\n",
               problem);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      options.keep = true;
      continue;
    }
    if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--megabytes") {
      options.megabytes = std::stoul(value);
    } else if (arg == "--runs") {
      options.runs = std::max(1, std::stoi(value));
    } else if (arg == "--builder") {
      options.builder = value;
    } else if (arg == "--viewer") {
      options.viewer = value;
    } else {
      Usage(("unknown option " + arg).c_str());
    }
  }
  if (options.builder.empty()) options.builder = ProgramFolder() + "/ebook-build";
  return options;
}

void Write(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  if (!WriteWholeFile(path, bytes)) {
    std::fprintf(stderr, "build_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Bytes that deflate cannot shrink, as in a PNG.
Bytes Noise(size_t size, uint64_t seed) {
  Bytes out(size, '\0');
  for (char& c : out) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(seed >> 56);
  }
  return out;
}

struct FolderSize {
  size_t files = 0;
  uint64_t bytes = 0;
};

// The book folder: book.ini, then batch folders B00/, B01/ ... of pages and their files.
FolderSize WriteBookFolder(const std::string& folder, size_t megabytes) {
  FolderSize size;
  const auto put = [&](const std::string& relative, std::string_view bytes) {
    Write(folder + "/" + relative, bytes);
    ++size.files;
    size.bytes += bytes.size();
  };
  put("book.ini",
      "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=B00/P00000.HTM\r\n\r\n"
      "[cInfo]\r\ntitle=Build benchmark\r\n");
  const uint64_t wanted = uint64_t{megabytes} << 20;
  for (size_t batch = 0; size.bytes < wanted; ++batch) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "B%02zu/", batch);
    BookShape shape;
    shape.page_count = kPagesPerBatch;
    shape.mean_page_bytes = kMeanPageBytes;
    shape.seed += batch;
    // The pages lie side by side, so that their links to each other name files of the folder.
    for (const BookPage& page : MakeSyntheticPages(shape)) {
      put(prefix + fs::path(page.name).filename().string(), page.content);
    }
    put(std::string(prefix) + "STYLE.CSS", "body { font-family: sans-serif; }\n");
    for (size_t i = 0; i < kPicturesPerBatch; ++i) {
      put(std::string(prefix) + "IMG/PIC" + std::to_string(i) + ".PNG",
          Noise(1000 + i * 7, batch * kPicturesPerBatch + i));
    }
  }
  return size;
}

// WriteBookFolder in a child process. A child forked from here starts with this process's
// memory counted as its own until it runs the program (ru_maxrss includes it), so the pages are
// never held here.
FolderSize WriteInChild(const std::string& folder, size_t megabytes) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(channel[0]);
    const FolderSize size = WriteBookFolder(folder, megabytes);
    const bool sent = ::write(channel[1], &size, sizeof size) == sizeof size;
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  FolderSize size;
  const bool received = ::read(channel[0], &size, sizeof size) == sizeof size;
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "build_bench: writing the folder failed\n");
    return {};
  }
  return size;
}

struct Run {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;  // exit status, -1 when it did not exit normally
};

// Starts `arguments` in `folder` with stdin from /dev/null, stdout into `output` (truncated) and
// stderr to /dev/null, and waits for it: wall time and the child's own peak memory.
Run RunTimed(const std::vector<std::string>& arguments, const std::string& folder,
             const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int null_file = ::open("/dev/null", O_RDWR);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_file < 0 || out < 0) ::_exit(127);
    ::dup2(null_file, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null_file, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.max_rss_kib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : uint64_t{size};
}

int Main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::string pattern = SystemTempPath() + "/ebook-build-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    std::fprintf(stderr, "build_bench: cannot create %s\n", pattern.c_str());
    return 1;
  }
  const std::string work = name.data();
  const std::string book_folder = work + "/book";
  const std::string book = work + "/out.book";
  const std::string zip = work + "/out.zip";
  const std::string log = work + "/builder.log";

  std::printf("generating about %zu MB of pages below %s ...\n", options.megabytes, work.c_str());
  std::fflush(stdout);
  const FolderSize folder = WriteInChild(book_folder, options.megabytes);
  if (folder.files == 0) {
    RemoveTree(work);
    return 1;
  }
  std::printf("folder: %zu files, %.1f MB\n", folder.files, folder.bytes / 1e6);
  std::printf("cores: %u (std::thread::hardware_concurrency)\n\n",
              std::thread::hardware_concurrency());

  std::vector<std::string> build{options.builder, "build", "book", "-o", book};
  if (!options.viewer.empty()) {
    build.push_back("--viewer");
    build.push_back(options.viewer);
  }
  const std::vector<std::string> zip_command{"zip", "-6", "-q", "-r", zip, "book"};

  std::vector<double> build_times;
  std::vector<double> zip_times;
  long peak_rss_kib = 0;
  bool failed = false;
  const auto run_builder = [&] {
    fs::remove(book);
    const Run run = RunTimed(build, work, log);
    if (run.status != 0) {
      Bytes text;
      ReadWholeFile(log, text);
      std::fprintf(stderr, "build_bench: ebook-build failed (status %d): %s\n", run.status,
                   text.c_str());
      failed = true;
    }
    build_times.push_back(run.seconds);
    peak_rss_kib = std::max(peak_rss_kib, run.max_rss_kib);
    std::printf("  ebook-build  %7.2f s  peak %6.1f MiB\n", run.seconds, run.max_rss_kib / 1024.0);
  };
  const auto run_zip = [&] {
    fs::remove(zip);
    const Run run = RunTimed(zip_command, work, "/dev/null");
    if (run.status != 0) {
      std::fprintf(stderr, "build_bench: zip failed (status %d)\n", run.status);
      failed = true;
    }
    zip_times.push_back(run.seconds);
    std::printf("  zip -6       %7.2f s  peak %6.1f MiB\n", run.seconds, run.max_rss_kib / 1024.0);
  };
  for (int i = 0; i < options.runs && !failed; ++i) {
    std::printf("run %d\n", i + 1);
    // Taken in turn, the order swapped every run, so that neither always goes first.
    if (i % 2 == 0) {
      run_builder();
      run_zip();
    } else {
      run_zip();
      run_builder();
    }
    std::fflush(stdout);
  }
  if (!failed) {
    Bytes summary;
    ReadWholeFile(log, summary);
    std::printf("\nbuilder: %s", summary.c_str());
    std::printf("book %.1f MB, zip %.1f MB\n", FileSize(book) / 1e6, FileSize(zip) / 1e6);
    const double ratio = Median(build_times) / Median(zip_times);
    const double peak_mib = peak_rss_kib / 1024.0;
    std::printf("median: ebook-build %.2f s, zip -6 %.2f s\n", Median(build_times),
                Median(zip_times));
    std::printf("time ebook-build / zip -6: %.3f (target at most %.1f): %s\n", ratio, kTimeTarget,
                ratio <= kTimeTarget ? "met" : "MISSED");
    std::printf("ebook-build peak memory: %.1f MiB (target at most %.0f MiB): %s\n", peak_mib,
                kMemoryTargetMiB, peak_mib <= kMemoryTargetMiB ? "met" : "MISSED");
    failed = ratio > kTimeTarget || peak_mib > kMemoryTargetMiB;
  }
  if (options.keep) {
    std::printf("kept %s\n", work.c_str());
  } else {
    RemoveTree(work);
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  return ebook::bench::Main(argc, argv);
}
