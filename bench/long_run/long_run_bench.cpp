// The long run: the main window turns a book of 2,000 pages by its automatic advance, 10,000 times
// by default, with the real engine offscreen. Memory of the whole process tree, open handles and
// the temporary folder are watched; see bench/README.md.
#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "engine/engine_process.h"
#include "long_run_book.h"
#include "long_run_summary.h"
#include "page_turner.h"
#include "protocol/te_protocol.h"
#include "units/exe_image.h"
#include "viewer/bb1.h"

namespace {

namespace fs = std::filesystem;
using ebook::bench::LongRunBookShape;
using ebook::bench::LongRunOutcome;
using ebook::bench::TurnOptions;

struct Options {
  TurnOptions turns;
  LongRunBookShape book;
  int warmup_turns = 200;
  int stretch_turns = 1000;
};

constexpr char kUsage[] =
    "usage: long_run_bench [--turns N] [--extract] [--pages N] [--delay-ms N] [--timer-ms N]\n"
    "                      [--warmup N] [--sample-every N]\n"
    "  --turns N         page turns in all (default 10000)\n"
    "  --extract         pages extracted into the temporary folder (DATA 18 '1'); default:\n"
    "                    served through the page protocol (DATA 18 '0')\n"
    "  --pages N         pages of the book, each with a picture and a style sheet (default 2000)\n"
    "  --delay-ms N      the next page this long after each completed document (default 5)\n"
    "  --timer-ms N      instead, the advance timer Timer1 turns the pages every N ms\n"
    "  --warmup N        turns before the start figures are taken (default 200)\n"
    "  --sample-every N  turns between samples of memory and handles (default 100)\n"
    "  --stretch N       turns of the stretches whose peaks are compared (default 1000)\n"
    "  --settle-s N      pause after the warm-up and after the last turn before handles are\n"
    "                    counted again (default 35; 0: no pauses, handles compared at once)\n";

bool ParseCount(const char* text, long minimum, long& value) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && value >= minimum;
}

// False, with a message, for anything it does not take.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--extract") {
      options.book.extraction = true;
      continue;
    }
    if (flag == "--help" || flag == "-h") return false;
    long value = 0;
    const bool has_value = i + 1 < argc;
    auto take = [&](long minimum) {
      if (!has_value || !ParseCount(argv[i + 1], minimum, value) || value > 100'000'000) {
        std::fprintf(stderr, "long_run_bench: %s needs a whole number of at least %ld\n", argv[i],
                     minimum);
        return false;
      }
      ++i;
      return true;
    };
    if (flag == "--turns") {
      if (!take(1)) return false;
      options.turns.turns = static_cast<int>(value);
    } else if (flag == "--pages") {
      if (!take(2)) return false;
      options.book.page_count = static_cast<size_t>(value);
    } else if (flag == "--delay-ms") {
      if (!take(0)) return false;
      options.turns.delay_ms = static_cast<int>(value);
    } else if (flag == "--timer-ms") {
      if (!take(1)) return false;
      options.turns.timer_ms = static_cast<uint32_t>(value);
    } else if (flag == "--warmup") {
      if (!take(0)) return false;
      options.warmup_turns = static_cast<int>(value);
    } else if (flag == "--sample-every") {
      if (!take(1)) return false;
      options.turns.sample_every = static_cast<int>(value);
    } else if (flag == "--stretch") {
      if (!take(1)) return false;
      options.stretch_turns = static_cast<int>(value);
    } else if (flag == "--settle-s") {
      if (!take(0)) return false;
      if (value > 3600) value = 3600;
      options.turns.settle_ms = static_cast<int>(value) * 1000;
    } else {
      std::fprintf(stderr, "long_run_bench: unknown option %s\n", argv[i]);
      return false;
    }
  }
  options.turns.settle_after_turn = options.warmup_turns;
  if (options.turns.turns <= options.warmup_turns) {
    std::fprintf(stderr, "long_run_bench: --turns must be more than --warmup\n");
    return false;
  }
  return true;
}

// A fresh folder for the run: TMPDIR and the per-user folders point inside it, so the run finds
// its own leftovers and touches nothing of the user's.
struct RunFolders {
  fs::path root;
  fs::path temp;
  fs::path runtime;
};

bool MakeRunFolders(RunFolders& folders) {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "ebook-long-run-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "long_run_bench: cannot make a folder %s\n", pattern.c_str());
    return false;
  }
  folders.root = pattern;
  folders.temp = folders.root / "tmp";
  folders.runtime = folders.root / "runtime";
  for (const char* name : {"tmp", "config", "cache", "data", "runtime"})
    fs::create_directory(folders.root / name);
  // Qt wants the runtime folder readable by the user alone; without one it makes and keeps
  // $TMPDIR/runtime-<user>, as a session without a runtime folder would.
  fs::permissions(folders.runtime, fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", folders.runtime.c_str(), 1);
  setenv("TMPDIR", folders.temp.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folders.root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folders.root / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (folders.root / "data").c_str(), 1);
  // Offscreen unless the caller chose a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}

// Everything below TMPDIR and the runtime folder, as "TMPDIR/<path>" and "XDG_RUNTIME_DIR/<path>".
std::vector<std::string> Leftovers(const RunFolders& folders) {
  std::vector<std::string> left;
  for (const auto& [label, folder] :
       {std::pair{"TMPDIR/", folders.temp}, std::pair{"XDG_RUNTIME_DIR/", folders.runtime}}) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      left.push_back(label + fs::relative(it->path(), folder, error).string());
    if (error) left.push_back(std::string(label) + " could not be read: " + error.message());
  }
  return left;
}

// Handles events until `done` holds or `limit_ms` passed.
template <typename Done>
bool WaitUntil(Done done, int limit_ms) {
  QTimer wake;
  wake.start(10);
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return done();
}

std::string ModeText(const Options& options) {
  std::string text =
      options.book.extraction ? "extraction (DATA 18 '1')" : "page protocol (DATA 18 '0')";
  text += ", " + std::to_string(options.book.page_count) + " pages, ";
  text += options.turns.timer_ms != 0
              ? "Timer1 every " + std::to_string(options.turns.timer_ms) + " ms"
              : "listaNext " + std::to_string(options.turns.delay_ms) + " ms after each document";
  return text;
}

// The window's whole life: made from the book, its first page, the turns, closed and destroyed.
// False when the window could not even start turning.
bool RunWindow(const Options& options, const RunFolders& folders, LongRunOutcome& outcome) {
  const ebook::TeProtocolFactory factory;
  auto window = std::make_unique<ebook::TBB1>(factory, std::vector<std::string>{});
  if (!window->CreationCompleted()) {
    std::fprintf(stderr, "long_run_bench: the window's creation failed\n");
    return false;
  }
  window->ShowAsDesigned();
  if (!WaitUntil([&] { return window->FirstDocumentComplete && !window->webbrowser1->Busy(); },
                 60000)) {
    std::fprintf(stderr, "long_run_bench: the first page did not load within 60 s\n");
    return false;
  }
  std::printf("pages from %s\n", window->BaseURL.c_str());
  std::fflush(stdout);
  {
    ebook::bench::PageTurner turner(*window, options.turns);
    outcome.report = turner.Run();
  }
  window->close();
  window.reset();
  // Whatever the destruction left to the event loop is done before the folder is looked at.
  QElapsedTimer clock;
  clock.start();
  WaitUntil([&] { return clock.elapsed() >= 1000; }, 2000);
  outcome.left_after_window = Leftovers(folders);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  RunFolders folders;
  if (!MakeRunFolders(folders)) return 2;

  LongRunOutcome outcome;
  outcome.mode = ModeText(options);
  outcome.turns_asked = options.turns.turns;
  outcome.warmup_turns = options.warmup_turns;
  outcome.stretch_turns = options.stretch_turns;
  outcome.pages_count = options.turns.timer_ms == 0;
  std::printf("long run: %s, %d turns; TMPDIR %s\n", outcome.mode.c_str(), options.turns.turns,
              folders.temp.c_str());

  bool ran = false;
  ebook::PrepareEngineProcess();
  {
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ebook::ExeImage() = ebook::ArchiveImage(ebook::bench::BuildLongRunArchive(options.book), 0);
    ran = RunWindow(options, folders, outcome);
    ebook::ExeImage() = ebook::ArchiveImage();
  }
  outcome.left_after_application = Leftovers(folders);
  outcome.application_checked = true;
  std::error_code ignored;
  fs::remove_all(folders.root, ignored);
  if (!ran) return 1;

  ebook::bench::PrintSamples(outcome);
  ebook::bench::PrintProcesses(outcome);
  return ebook::bench::PrintSummary(outcome) ? 0 : 1;
}
