// The search of all pages with each of the pane's choices, on every core, against the search as
// it always ran (book order, the page's source): what matching the text a reader sees costs (every
// page read as text), and what the order by relevance adds (each hit's words counted, then the
// ranking). The book is made in memory; the benchmarks run in a random order.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "run_times.h"
#include "synthetic_book.h"
#include "units/archive_image.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/rules/relevance_results.h"

namespace ebook::bench {
namespace {

BookShape& Shape() {
  static BookShape shape;
  return shape;
}

struct ChoicesBook {
  explicit ChoicesBook(const BookShape& shape) {
    std::vector<BookPage> pages = MakeSyntheticPages(shape);
    // Two words of the text from the middle of a page in the middle of the book, as a reader
    // types them: letters between blanks, no markup.
    const Bytes& middle = pages[pages.size() / 2].content;
    const auto is_letters = [](std::string_view word) {
      return !word.empty() &&
             word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    };
    for (size_t at = middle.find(' ', middle.size() / 2); at != Bytes::npos && text.empty();
         at = middle.find(' ', at + 1)) {
      const size_t second = middle.find(' ', at + 1);
      const size_t end = second == Bytes::npos ? Bytes::npos : middle.find(' ', second + 1);
      if (end == Bytes::npos) break;
      const std::string_view view(middle);
      if (is_letters(view.substr(at + 1, second - at - 1)) &&
          is_letters(view.substr(second + 1, end - second - 1)))
        text = SearchTextOf(view.substr(at + 1, end - at - 1));
    }
    if (text.empty()) {
      std::fprintf(stderr, "search_choices_bench: no two words of text to search for\n");
      std::exit(1);
    }
    content_bytes = TotalContentBytes(pages);
    image = ArchiveImage(BuildArchive(pages), 0);
  }
  ArchiveImage image;
  std::string text;
  size_t content_bytes = 0;
};

const ChoicesBook& Book() {
  static const ChoicesBook book(Shape());
  return book;
}

// The search as the window runs it: results taken as they are signalled, ranked at the end when
// the order is by relevance.
void BM_Search(benchmark::State& state, SearchChoices choices) {
  const ChoicesBook& book = Book();
  size_t pages_found = 0;
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable told;
    bool waiting = false;
    ParallelPageSearch search(
        book.image, book.text, SearchThreads(),
        [&] {
          const std::lock_guard lock(mutex);
          waiting = true;
          told.notify_one();
        },
        choices);
    std::vector<FoundPage> found;
    do {
      std::unique_lock lock(mutex);
      told.wait(lock, [&] { return waiting; });
      waiting = false;
    } while (search.take(found, 64));
    if (choices.order == SearchOrder::kRelevance) SortByRelevance(found);
    pages_found = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["pages_found"] = static_cast<double>(pages_found);
}
BENCHMARK_CAPTURE(BM_Search, book_source,
                  SearchChoices{SearchOrder::kBookOrder, SearchMatch::kSource})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Search, book_text, SearchChoices{SearchOrder::kBookOrder, SearchMatch::kText})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Search, relevance_source,
                  SearchChoices{SearchOrder::kRelevance, SearchMatch::kSource})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Search, relevance_text,
                  SearchChoices{SearchOrder::kRelevance, SearchMatch::kText})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  std::vector<char*> args;
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--pages=")) {
      ebook::bench::Shape().page_count = std::strtoull(argument.c_str() + 8, nullptr, 10);
    } else if (argument.starts_with("--page_bytes=")) {
      ebook::bench::Shape().mean_page_bytes = std::strtoull(argument.c_str() + 13, nullptr, 10);
    } else {
      args.push_back(argv[i]);
    }
  }
  if (ebook::bench::Shape().page_count == 0 || ebook::bench::Shape().mean_page_bytes == 0) {
    std::fprintf(stderr, "search_choices_bench: --pages and --page_bytes need a number above 0\n");
    return 2;
  }
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  const ebook::bench::ChoicesBook& book = ebook::bench::Book();
  benchmark::AddCustomContext(
      "book", std::to_string(book.content_bytes / 1000000) + " MB of pages; \"" + book.text + "\"");
  ebook::bench::RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  std::printf("\nEach choice against book order in the page's source (today's search):\n");
  for (const char* name :
       {"BM_Search/book_text", "BM_Search/relevance_source", "BM_Search/relevance_text"}) {
    if (const auto ratio = times.ratio(name, "BM_Search/book_source"))
      std::printf("  %-28s %.2f x\n", name, *ratio);
  }
  benchmark::Shutdown();
  return 0;
}
