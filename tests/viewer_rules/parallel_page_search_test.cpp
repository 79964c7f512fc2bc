#include "viewer/rules/parallel_page_search.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "units/archive_writer.h"

namespace ebook {
namespace {

struct Outcome {
  std::vector<FoundPage> pages;
  std::string error;  // what the failure that ended the search said; empty without one
};

// The one-thread walk, as the search did it before it had workers.
Outcome SearchInOrder(const ArchiveImage& image, const std::string& text,
                      const SearchChoices& choices = {}) {
  Outcome outcome;
  PageSearch search(image, text, choices.match);
  std::optional<SearchHit> hit;
  try {
    while (search.step(hit)) {
      if (hit) outcome.pages.push_back(DescribeHit(*hit, text, choices));
    }
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// Takes the results only when told they wait, as the window does: a signal that got lost would
// leave this waiting for ever.
Outcome SearchOnThreads(const ArchiveImage& image, const std::string& text, unsigned threads,
                        size_t pages_per_take, const SearchChoices& choices = {}) {
  std::mutex mutex;
  std::condition_variable told;
  bool waiting = false;
  ParallelPageSearch search(
      image, text, threads,
      [&] {
        const std::lock_guard lock(mutex);
        waiting = true;
        told.notify_one();
      },
      choices);
  Outcome outcome;
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        told.wait(lock, [&] { return waiting; });
        waiting = false;
      }
      if (!search.take(outcome.pages, pages_per_take)) break;
    }
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return outcome;
}

std::string FormatChoices(const SearchChoices& choices) {
  return std::string(SearchOrderWord(choices.order)) + " " +
         std::string(SearchMatchWord(choices.match));
}

// Pages of very different sizes, so that the workers finish them out of order; every seventh
// holds the searched word, with a title or without, as .HTM, .HTML or .TXT.
Bytes ManyPages(size_t count, size_t corrupt_at = SIZE_MAX) {
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[cSettings] needle");
  for (size_t i = 0; i < count; ++i) {
    const std::string name = "P" + std::to_string(i) +
                             (i % 5 == 3   ? ".TXT"
                              : i % 5 == 4 ? ".HTML"
                                           : ".HTM");
    if (i == corrupt_at) {
      AppendRawRecord(archive, name, "not zlib");
      continue;
    }
    std::string page = i % 3 == 0 ? "<title> Page " + std::to_string(i) + " </title>" : "";
    page.append((i * 7919) % 23 * 1500, 'x');
    page += i % 7 == 0 ? " the Needle here " : " hay ";
    AppendRecord(archive, name, page);
    if (i % 11 == 0) AppendRecord(archive, "IMG/" + std::to_string(i) + ".PNG", "needle");
  }
  return archive;
}

TEST(ParallelPageSearch, FindsWhatTheOneThreadWalkFindsInTheSameOrder) {
  struct Book {
    const char* what;
    Bytes archive;
    const char* text;
  };
  std::vector<Book> books;
  books.push_back({"many pages, hits spread out", ManyPages(300), "needle"});
  books.push_back({"no match", ManyPages(40), "absent"});
  books.push_back({"a failure mid-way", ManyPages(200, 120), "needle"});
  books.push_back({"a failure first", ManyPages(30, 0), "needle"});
  books.push_back({"a failure last", ManyPages(30, 29), "needle"});
  {
    Bytes huge_first;
    AppendRecord(huge_first, "BIG.HTM", std::string(400000, 'y') + "needle</title>");
    for (int i = 0; i < 50; ++i) AppendRecord(huge_first, std::to_string(i) + ".HTM", "needle");
    books.push_back({"a huge page first", std::move(huge_first), "needle"});
  }
  {
    Bytes no_pages;
    AppendRecord(no_pages, "XSE1.KUVE", "needle");
    AppendRecord(no_pages, "A.PNG", "needle");
    AppendRecord(no_pages, "lower.htm", "needle");
    books.push_back({"no searchable record", std::move(no_pages), "needle"});
  }
  {
    Bytes twice;
    AppendRecord(twice, "D.HTM", "<title>&amp; one</title>needle");
    AppendRecord(twice, "E.TXT", "caf\xE9 needle");
    AppendRecord(twice, "D.HTM", "<title>two</title>needle");
    books.push_back({"a name stored twice", std::move(twice), "needle"});
  }
  books.push_back({"empty image", Bytes(), "needle"});

  {
    Bytes referenced;
    AppendRecord(referenced, "R.HTM", "<title>R</title><p>Tom &amp; Jerry n<b>ee</b>dle</p>");
    AppendRecord(referenced, "S.HTM", "<p class=\"needle\">markup only</p>");
    books.push_back({"text only a reader sees", std::move(referenced), "needle"});
  }

  const SearchChoices every_choice[] = {
      {SearchOrder::kBookOrder, SearchMatch::kSource},
      {SearchOrder::kBookOrder, SearchMatch::kText},
      {SearchOrder::kRelevance, SearchMatch::kSource},
      {SearchOrder::kRelevance, SearchMatch::kText},
  };
  for (const Book& book : books) {
    const ArchiveImage image(book.archive, 0);
    for (const SearchChoices& choices : every_choice) {
      const Outcome expected = SearchInOrder(image, book.text, choices);
      for (const unsigned threads : {1u, 2u, 3u, 16u}) {
        for (const size_t per_take : {size_t{1}, size_t{1000}}) {
          const Outcome found = SearchOnThreads(image, book.text, threads, per_take, choices);
          EXPECT_EQ(found.pages, expected.pages)
              << book.what << ", " << threads << " threads, " << FormatChoices(choices);
          EXPECT_EQ(found.error, expected.error)
              << book.what << ", " << threads << " threads, " << FormatChoices(choices);
        }
      }
    }
  }
}

// The reference itself: the pages before the failed record, in their order, then its error.
TEST(ParallelPageSearch, AFailedRecordEndsTheSearchAtItsPlace) {
  const Bytes archive = ManyPages(200, 120);
  const ArchiveImage image(archive, 0);
  const Outcome found = SearchOnThreads(image, "needle", 4, 3);
  std::vector<std::string> names;
  for (const FoundPage& page : found.pages) names.push_back(page.record_name);
  std::vector<std::string> expected;
  for (size_t i = 0; i < 120; i += 7)
    expected.push_back("P" + std::to_string(i) +
                       (i % 5 == 3   ? ".TXT"
                        : i % 5 == 4 ? ".HTML"
                                     : ".HTM"));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(found.error, "data error");
  ASSERT_FALSE(found.pages.empty());
  EXPECT_EQ(found.pages[0].caption, u"Page 0");
  EXPECT_EQ(found.pages[0].snippet.text, u"the Needle here");
}

// Stopped at any moment, with results waiting or records in the workers' hands: it returns, and
// the workers do not outlive it.
TEST(ParallelPageSearch, StopsWhenDestroyedDuringTheSearch) {
  const Bytes archive = ManyPages(400);
  const ArchiveImage image(archive, 0);
  for (const size_t takes : {size_t{0}, size_t{1}, size_t{5}}) {
    std::mutex mutex;
    std::condition_variable told;
    bool waiting = false;
    ParallelPageSearch search(image, "needle", 4, [&] {
      const std::lock_guard lock(mutex);
      waiting = true;
      told.notify_one();
    });
    std::vector<FoundPage> found;
    for (size_t i = 0; i < takes; ++i) {
      std::unique_lock lock(mutex);
      told.wait(lock, [&] { return waiting; });
      waiting = false;
      lock.unlock();
      ASSERT_TRUE(search.take(found, 1));
    }
    EXPECT_LE(found.size(), takes);
  }
}

// A search started under taskset (or in a container's share of the processor) starts one thread a
// core it may use, not one for every core of the machine.
TEST(SearchThreads, FollowTheCoresTheProcessMayUse) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  }
  for (size_t cores = 1; cores <= allowed.size(); ++cores) {
    unsigned threads = 0;
    // The mask of a thread of its own, so that the rest of the tests keep every core.
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t i = 0; i < cores; ++i) CPU_SET(allowed[i], &some);
      if (::sched_setaffinity(0, sizeof some, &some) == 0) threads = SearchThreads();
    }).join();
    EXPECT_EQ(threads, cores);
  }
}

}  // namespace
}  // namespace ebook
