// Searching all pages of a large book: the search's own steps against only inflating its
// searchable records, the search on every core against one thread inflating them with zlib and
// with libdeflate, for words found on a few pages, on one page only and on every page, and, in
// the real window offscreen, the longest gap between two handled events while the search runs,
// in that book and in a book of one very large page. The book is written to a file and mapped,
// as the viewer maps its own; the benchmarks run in a random order unless told otherwise.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include "engine/engine_process.h"
#include "os/os_files.h"
#include "platform/message_boxes.h"
#include "protocol/te_protocol.h"
#include "run_times.h"
#include "synthetic_book.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "units/record_walk.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"
#include "units/zlib_inflate.h"
#include "viewer/bb1.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/rules/search_snippet.h"

namespace ebook::bench {
namespace {

// The book's shape, from the command line (--pages, --page_bytes) before the book is first made.
BookShape& Shape() {
  static BookShape shape;
  return shape;
}

// The size of the one page of the second book (--large_page_bytes), searched in the window only.
size_t& LargePageBytes() {
  static size_t bytes = 30'000'000;
  return bytes;
}

// Words the generated text never holds: one put on a single page, one on every page.
constexpr const char* kWordOnOnePage = "quillwort";
constexpr const char* kWordOnEveryPage = "everypage";
// And one put on a few pages spread over the book.
constexpr const char* kWordOnFewPages = "fewpagesword";
constexpr size_t kFewPages = 5;

class SearchBook {
 public:
  explicit SearchBook(const BookShape& shape) {
    std::vector<BookPage> pages = MakeSyntheticPages(shape);
    for (BookPage& page : pages) page.content += std::string("<p>") + kWordOnEveryPage + "</p>";
    pages[pages.size() / 3].content += std::string("<p>") + kWordOnOnePage + "</p>";
    for (size_t i = 0; i < kFewPages; ++i)
      pages[(2 * i + 1) * pages.size() / (2 * kFewPages)].content +=
          std::string("<p>") + kWordOnFewPages + "</p>";
    content_bytes_ = TotalContentBytes(pages);
    // A few words from the middle of a page in the middle of the book: found at least there.
    const Bytes& middle = pages[pages.size() / 2].content;
    const size_t from = middle.find(' ', middle.size() / 2) + 1;
    text_ = SearchTextOf(middle.substr(from, middle.find(' ', from + 12) - from));
    // The window's own settings come first and win: pages through the page protocol.
    AppendRecord(archive_, "XSE1.KUVE",
                 "[cSettings]\r\nDATA=0000000000000000000000000000000000\r\nhome=" +
                     pages.front().name + "\r\n[cInfo]\r\ntitle=Search benchmark\r\n");
    archive_ += BuildArchive(pages);
    // Last, as the builder writes it: the search index of the pages.
    const auto index_start = std::chrono::steady_clock::now();
    const Bytes index = SearchIndexRecordOf(ArchiveImage(archive_, 0));
    index_seconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - index_start).count();
    index_bytes_ = index.size();
    archive_ += index;
    // Mapped from a file, as the viewer reads its own: pages come in as the search touches them.
    const char* temporary = std::getenv("TMPDIR");
    path_ = std::string(temporary && *temporary ? temporary : "/tmp") + "/search-bench-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0 || !WriteWholeFile(path_, archive_, 0600)) {
      std::fprintf(stderr, "search_bench: cannot write %s\n", path_.c_str());
      std::exit(1);
    }
    close(fd);
    image_ = LoadArchiveImage(path_);
    // The index is built once per image, at the first look-up, in every run alike.
    Bytes first;
    image_.get_record(pages.front().name, first);
    std::optional<SearchHit> hit;
    PageSearch search(image_, text_);
    while (search.step(hit)) hits_ += hit ? 1 : 0;
    if (hits_ == 0) {
      std::fprintf(stderr, "search_bench: the text \"%s\" is found nowhere\n", text_.c_str());
      std::exit(1);
    }
    RecordWalk walk(image_);
    WalkedRecord record;
    while (walk.next(record)) {
      if (!IsSearchableRecord(record.name)) continue;
      if (const std::optional<RecordLocation> where = image_.locate(record.name))
        compressed_page_bytes_ += where->data_end - where->data_begin;
    }
    index_ = SearchIndex::Open(image_);
    if (!index_) {
      std::fprintf(stderr, "search_bench: the book's search index does not open\n");
      std::exit(1);
    }
  }

  ~SearchBook() { unlink(path_.c_str()); }
  SearchBook(const SearchBook&) = delete;
  SearchBook& operator=(const SearchBook&) = delete;

  const ArchiveImage& image() const { return image_; }
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }
  const SearchIndex* index() const { return &*index_; }
  size_t index_bytes() const { return index_bytes_; }
  size_t compressed_page_bytes() const { return compressed_page_bytes_; }
  double index_seconds() const { return index_seconds_; }
  std::string describe() const {
    return std::to_string(archive_.size() / 1000000) + " MB archive, " +
           std::to_string(content_bytes_ / 1000000) + " MB of pages; \"" + text_ + "\" on " +
           std::to_string(hits_) + " pages";
  }

 private:
  Bytes archive_;
  std::string path_;
  ArchiveImage image_;
  std::string text_;
  size_t content_bytes_ = 0;
  size_t hits_ = 0;
  std::optional<SearchIndex> index_;
  size_t index_bytes_ = 0;
  size_t compressed_page_bytes_ = 0;
  double index_seconds_ = 0;
};

const SearchBook& Book() {
  static const SearchBook book(Shape());
  return book;
}

const SearchBook& LargePageBook() {
  static const SearchBook book(BookShape{1, LargePageBytes(), Shape().seed});
  return book;
}

// The bytes of every searchable record of the book, each inflated once by `inflate`.
template <class Inflate>
size_t InflateEverySearchable(const ArchiveImage& image, Inflate inflate) {
  RecordWalk walk(image);
  WalkedRecord record;
  size_t bytes = 0;
  while (walk.next(record)) {
    if (!IsSearchableRecord(record.name)) continue;
    if (const std::optional<RecordLocation> location = image.locate(record.name))
      bytes += inflate(record.name, *location);
  }
  return bytes;
}

// The work the search cannot avoid: every searchable record looked up and inflated once.
void BM_InflateSearchable(benchmark::State& state) {
  const SearchBook& book = Book();
  for (auto _ : state) {
    benchmark::DoNotOptimize(InflateEverySearchable(
        book.image(), [&](std::string_view name, const RecordLocation& location) {
          Bytes page;
          book.image().get_record(location, name, page);
          return page.size();
        }));
  }
}
BENCHMARK(BM_InflateSearchable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on one thread with zlib alone, as the viewer inflated before libdeflate: the
// measure of the search on every core.
void BM_InflateSearchableWithZlib(benchmark::State& state) {
  const SearchBook& book = Book();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        InflateEverySearchable(book.image(), [&](std::string_view, const RecordLocation& location) {
          return InflateWithZlib(book.image().bytes().substr(
                                     location.data_begin, location.data_end - location.data_begin))
              .size();
        }));
  }
}
BENCHMARK(BM_InflateSearchableWithZlib)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps the window's slices run, one record a step.
void BM_SearchAllPages(benchmark::State& state) {
  const SearchBook& book = Book();
  for (auto _ : state) {
    PageSearch search(book.image(), book.text());
    std::optional<SearchHit> hit;
    size_t hits = 0;
    while (search.step(hit)) hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SearchAllPages)->Unit(benchmark::kMillisecond)->UseRealTime();

enum class Word { kSomePages, kFewPages, kOnePage, kEveryPage, kTwoBytes, kNowhere };

std::string TextOf(const SearchBook& book, Word word) {
  switch (word) {
    case Word::kOnePage:
      return kWordOnOnePage;
    case Word::kFewPages:
      return kWordOnFewPages;
    case Word::kEveryPage:
      return kWordOnEveryPage;
    case Word::kTwoBytes:
      return "qz";  // two bytes the generated words never hold together
    case Word::kNowhere:
      return "quillworts";
    case Word::kSomePages:
      break;
  }
  return book.text();
}

// How many results the window shows before it handles its events again: its first screen.
constexpr size_t kFirstScreen = 64;

// The search as the window runs it, on every core: the results taken in order as they are
// signalled, with each hit's caption and line of text made by the workers. With `first_screen`
// it stops once the first screen of results (or all, when fewer) is taken.
void SearchOnAllCores(benchmark::State& state, Word word, const SearchIndex* index,
                      bool first_screen) {
  const SearchBook& book = Book();
  const std::string text = TextOf(book, word);
  size_t pages_found = 0;
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable told;
    bool waiting = false;
    auto search = std::make_unique<ParallelPageSearch>(
        book.image(), text, SearchThreads(),
        [&] {
          const std::lock_guard lock(mutex);
          waiting = true;
          told.notify_one();
        },
        SearchChoices{}, index);
    std::vector<FoundPage> found;
    do {
      std::unique_lock lock(mutex);
      told.wait(lock, [&] { return waiting; });
      waiting = false;
    } while (search->take(found, kFirstScreen) && !(first_screen && found.size() >= kFirstScreen));
    pages_found = found.size();
    benchmark::DoNotOptimize(found.size());
    // Stopping the workers of a search cut short is not part of it.
    state.PauseTiming();
    search.reset();
    state.ResumeTiming();
  }
  state.counters["pages_found"] = static_cast<double>(pages_found);
}

void BM_SearchOnAllCores(benchmark::State& state, Word word) {
  SearchOnAllCores(state, word, nullptr, false);
}
void BM_SearchWithIndex(benchmark::State& state, Word word) {
  SearchOnAllCores(state, word, Book().index(), false);
}
void BM_FirstScreen(benchmark::State& state, Word word) {
  SearchOnAllCores(state, word, nullptr, true);
}
void BM_FirstScreenWithIndex(benchmark::State& state, Word word) {
  SearchOnAllCores(state, word, Book().index(), true);
}
#define EBOOK_SEARCH_BENCHMARKS(function)                   \
  BENCHMARK_CAPTURE(function, some_pages, Word::kSomePages) \
      ->Unit(benchmark::kMillisecond)                       \
      ->UseRealTime();                                      \
  BENCHMARK_CAPTURE(function, few_pages, Word::kFewPages)   \
      ->Unit(benchmark::kMillisecond)                       \
      ->UseRealTime();                                      \
  BENCHMARK_CAPTURE(function, one_page, Word::kOnePage)     \
      ->Unit(benchmark::kMillisecond)                       \
      ->UseRealTime();                                      \
  BENCHMARK_CAPTURE(function, every_page, Word::kEveryPage) \
      ->Unit(benchmark::kMillisecond)                       \
      ->UseRealTime();                                      \
  BENCHMARK_CAPTURE(function, two_bytes, Word::kTwoBytes)   \
      ->Unit(benchmark::kMillisecond)                       \
      ->UseRealTime();                                      \
  BENCHMARK_CAPTURE(function, nowhere, Word::kNowhere)->Unit(benchmark::kMillisecond)->UseRealTime()
EBOOK_SEARCH_BENCHMARKS(BM_SearchOnAllCores);
EBOOK_SEARCH_BENCHMARKS(BM_SearchWithIndex);
EBOOK_SEARCH_BENCHMARKS(BM_FirstScreen);
EBOOK_SEARCH_BENCHMARKS(BM_FirstScreenWithIndex);

// The index's answer alone: the pages that may hold the text.
void BM_IndexCandidates(benchmark::State& state, Word word) {
  const SearchBook& book = Book();
  const std::string text = TextOf(book, word);
  size_t candidates = 0;
  for (auto _ : state) candidates = book.index()->candidates(text)->size();
  state.counters["candidates"] = static_cast<double>(candidates);
}
EBOOK_SEARCH_BENCHMARKS(BM_IndexCandidates);

// Opening the book's index, as the window does at its first search.
void BM_OpenSearchIndex(benchmark::State& state) {
  const SearchBook& book = Book();
  for (auto _ : state) benchmark::DoNotOptimize(SearchIndex::Open(book.image()));
}
BENCHMARK(BM_OpenSearchIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// The line of text each result shows, made for every page the search finds (the pages are
// inflated outside the timing): what the snippets add to a search.
void BM_SnippetOfEveryHit(benchmark::State& state) {
  const SearchBook& book = Book();
  std::vector<std::pair<std::string, Bytes>> pages;
  RecordWalk walk(book.image());
  WalkedRecord record;
  while (walk.next(record)) {
    if (!IsSearchableRecord(record.name)) continue;
    Bytes page;
    book.image().get_record(record.name, page);
    if (PageMatches(page, book.text()))
      pages.emplace_back(std::string(record.name), std::move(page));
  }
  for (auto _ : state) {
    size_t length = 0;
    for (const auto& [name, page] : pages)
      length += PageSnippet(page, name, book.text()).text.size();
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_SnippetOfEveryHit)->Unit(benchmark::kMillisecond)->UseRealTime();

struct WindowRun {
  double search_seconds = 0;
  double longest_gap_ms = 0;
  int results = 0;
  bool finished = false;
};

// The search in the real window: a timer ticking every millisecond notes the longest time between
// two of its ticks, which is how long the window could not handle an event. The search's start
// and its end count as such moments too: a search that holds the window from the click on, or
// from its last tick to its end, has that time as its gap.
WindowRun SearchInTheWindow(const SearchBook& book) {
  WindowRun run;
  ExeImage() = LoadArchiveImage(book.path());
  const TeProtocolFactory factory;
  TBB1 window(factory, {});
  window.ShowAsDesigned();
  QElapsedTimer wait;
  wait.start();
  while ((!window.FirstDocumentComplete || window.webbrowser1->Busy()) && wait.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  QElapsedTimer clock;
  qint64 last_handled = 0;  // the search's start
  qint64 longest = 0;
  const auto handled = [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last_handled);
    last_handled = now;
  };
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, handled);
  window.Edit1->setText(QString::fromStdString(book.text()));
  clock.start();
  ticker.start(1);
  window.Button1Click();
  while (window.Searching() && clock.elapsed() < 600000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  handled();  // the search's end
  run.search_seconds = static_cast<double>(last_handled) / 1e9;
  ticker.stop();
  run.finished = !window.Searching();
  run.longest_gap_ms = static_cast<double>(longest) / 1e6;
  run.results = window.SearchTree->topLevelItemCount();
  return run;
}

void PrintWindowRun(const char* book, const WindowRun& window) {
  if (!window.finished) {
    std::printf("the search in the window did not finish (%s)\n", book);
    return;
  }
  std::printf("%s:\n", book);
  std::printf("  %-42s %10s (%d results)\n", "search in the window, once",
              FormatSeconds(window.search_seconds).c_str(), window.results);
  std::printf("  %-42s %7.1f ms  target at most 50 ms: %s\n", "longest gap between handled events",
              window.longest_gap_ms, window.longest_gap_ms <= 50 ? "met" : "NOT MET");
}

// The search index against the search of every page: its size, the searches with it until
// complete and until their first screen of results, each against the same search without it.
void PrintIndexSummary(const RunTimes& times) {
  const SearchBook& book = Book();
  std::printf("\nThe search index:\n");
  const double share = static_cast<double>(book.index_bytes()) /
                       static_cast<double>(std::max<size_t>(1, book.compressed_page_bytes()));
  std::printf("%-44s %7.1f MB  %.1f %% of %.1f MB of compressed pages  target at most 25 %%: %s\n",
              "index record", static_cast<double>(book.index_bytes()) / 1e6, 100 * share,
              static_cast<double>(book.compressed_page_bytes()) / 1e6,
              share <= 0.25 ? "met" : "NOT MET");
  std::printf("%-44s %10s (one thread, its pages inflated again)\n", "making it",
              FormatSeconds(book.index_seconds()).c_str());
  if (const std::optional<double> open = times.seconds("BM_OpenSearchIndex"))
    std::printf("%-44s %10s\n", "opening it", FormatSeconds(*open).c_str());
  for (const char* word :
       {"some_pages", "few_pages", "one_page", "every_page", "two_bytes", "nowhere"}) {
    const std::string all = std::string("BM_SearchWithIndex/") + word;
    const std::string scan = std::string("BM_SearchOnAllCores/") + word;
    const std::string first = std::string("BM_FirstScreenWithIndex/") + word;
    const std::optional<double> index_all = times.seconds(all);
    const std::optional<double> scan_all = times.seconds(scan);
    const std::optional<double> index_first = times.seconds(first);
    if (!index_all || !scan_all || !index_first) {
      std::printf("%-44s not measured\n", word);
      continue;
    }
    std::printf(
        "%-12s all results %9s (scan %9s, %6.3f x)  no slower: %s; first screen %9s  "
        "target at most 50 ms: %s\n",
        word, FormatSeconds(*index_all).c_str(), FormatSeconds(*scan_all).c_str(),
        *index_all / *scan_all, *index_all <= *scan_all * 1.05 ? "met" : "NOT MET",
        FormatSeconds(*index_first).c_str(), *index_first <= 0.050 ? "met" : "NOT MET");
  }
  if (const std::optional<double> few = times.seconds("BM_SearchWithIndex/few_pages"))
    std::printf("%-44s %10s  target at most 20 ms: %s\n", "a word on a few pages, all results",
                FormatSeconds(*few).c_str(), *few <= 0.020 ? "met" : "NOT MET");
}

void PrintSummary(const RunTimes& times, const std::optional<WindowRun>& window,
                  const std::optional<WindowRun>& large_page_window) {
  std::printf("\nSearching all pages, median where repeated:\n");
  PrintRatio(times, "search / inflating searchable records", "BM_SearchAllPages",
             "BM_InflateSearchable", RatioForm::kFactor, {Bound::kAtMost, 1.3});
  // No target of its own: what counts is the window's longest gap below.
  const std::optional<double> snippets = times.seconds("BM_SnippetOfEveryHit");
  const std::optional<double> inflating = times.seconds("BM_InflateSearchable");
  if (snippets && inflating) {
    std::printf("%-44s %10.2f x\n", "snippets of the hits / inflating all pages",
                *snippets / *inflating);
  }
  // The target holds on four cores or more; fewer are reported, the ratio shown all the same.
  const unsigned cores = SearchThreads();
  std::printf("%-44s %10u%s\n", "cores (threads of the search)", cores,
              cores < 4 ? "  (fewer than 4: the target below does not apply)" : "");
  for (const char* word : {"some_pages", "one_page", "every_page"}) {
    const std::string name = std::string("BM_SearchOnAllCores/") + word;
    PrintRatio(times, "all cores, " + std::string(word) + " / one thread, zlib", name,
               "BM_InflateSearchableWithZlib", RatioForm::kFactor, {Bound::kAtMost, 1.0 / 3});
    // No target of its own: libdeflate is what one thread of the viewer inflates with.
    if (const std::optional<double> ratio = times.ratio(name, "BM_InflateSearchable")) {
      std::printf("%-44s %10.2f x\n",
                  ("all cores, " + std::string(word) + " / one thread, libdeflate").c_str(),
                  *ratio);
    }
  }
  PrintIndexSummary(times);
  if (window) {
    PrintWindowRun("the book in the window", *window);
    const std::optional<double> zlib = times.seconds("BM_InflateSearchableWithZlib");
    if (window->finished && zlib) {
      std::printf("  %-42s %10.2f x\n", "window search / one thread with zlib",
                  window->search_seconds / *zlib);
    }
  }
  if (large_page_window) {
    const std::string what =
        "a book of one page of " + std::to_string(LargePageBytes() / 1000000) + " MB in the window";
    PrintWindowRun(what.c_str(), *large_page_window);
  }
}

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  // The window runs offscreen unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  bool window_run = true;
  std::vector<char*> args;
  // Benchmarks in a random order, so that a machine that speeds up or slows down favours none;
  // a later --benchmark_enable_random_interleaving=false wins.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto number_after = [&](const std::string& option) -> std::optional<size_t> {
      if (!argument.starts_with(option)) return std::nullopt;
      char* end = nullptr;
      const unsigned long long value = std::strtoull(argument.c_str() + option.size(), &end, 10);
      if (end == argument.c_str() + option.size() || *end != '\0' || value == 0) {
        std::fprintf(stderr, "search_bench: %s needs a whole number above 0\n", option.c_str());
        std::exit(2);
      }
      return static_cast<size_t>(value);
    };
    if (argument == "--no_window") {
      window_run = false;
    } else if (const auto pages = number_after("--pages=")) {
      ebook::bench::Shape().page_count = *pages;
    } else if (const auto bytes = number_after("--page_bytes=")) {
      ebook::bench::Shape().mean_page_bytes = *bytes;
    } else if (const auto large = number_after("--large_page_bytes=")) {
      ebook::bench::LargePageBytes() = *large;
    } else {
      args.push_back(argv[i]);
    }
  }
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::AddCustomContext("book", ebook::bench::Book().describe());
  ebook::bench::RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);

  std::optional<ebook::bench::WindowRun> window;
  std::optional<ebook::bench::WindowRun> large_page_window;
  if (window_run) {
    ebook::PrepareEngineProcess();
    int app_argc = 1;
    QApplication app(app_argc, argv);
    ebook::SetMessageBoxMode(ebook::MessageBoxMode::kEcho);
    window = ebook::bench::SearchInTheWindow(ebook::bench::Book());
    large_page_window = ebook::bench::SearchInTheWindow(ebook::bench::LargePageBook());
  }
  ebook::bench::PrintSummary(times, window, large_page_window);
  benchmark::Shutdown();
  return 0;
}
