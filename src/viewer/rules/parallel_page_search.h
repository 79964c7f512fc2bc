#pragma once
// The search of all pages on a pool of threads: workers inflate and match the searchable records
// and make each hit's caption and line of text, while the results are handed out in archive order,
// as the one-thread walk of PageSearch finds them. A bounded number of records is in flight.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "units/archive_image.h"
#include "units/record_walk.h"
#include "units/search_index_reader.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/search_snippet.h"

namespace ebook {

// A hit as the results list shows it.
struct FoundPage {
  std::string record_name;
  std::u16string caption;  // the title with its references decoded, or the record name
  SearchSnippet snippet;
  friend bool operator==(const FoundPage&, const FoundPage&) = default;
};

// The caption and line of text of a hit; `search_text` as SearchTextOf gives it.
FoundPage DescribeHit(const SearchHit& hit, std::string_view search_text);

// The threads a search of all pages uses: every core, at least one.
unsigned SearchThreads();

class ParallelPageSearch {
 public:
  // Starts `threads` workers over `image`, which must outlive the search. `results_waiting` is
  // called on a worker thread (or in `take`) when results wait to be taken, once until the next
  // `take`; it must not call back into the search. With the book's `index` (which must outlive
  // the search too) only the pages it names as candidates are read; the results are the same.
  ParallelPageSearch(const ArchiveImage& image, std::string search_text, unsigned threads,
                     std::function<void()> results_waiting, const SearchIndex* index = nullptr);
  // Stops the workers and waits for them: each finishes at most the record in its hands.
  ~ParallelPageSearch();
  ParallelPageSearch(const ParallelPageSearch&) = delete;
  ParallelPageSearch& operator=(const ParallelPageSearch&) = delete;

  // Appends to `found`, in archive order, up to `max_pages` of the pages found since the last
  // call. Returns false once the search is over and all its pages are taken. A record that could
  // not be read raises its error at its place in the order: after every page before it was taken.
  bool take(std::vector<FoundPage>& found, size_t max_pages);

 private:
  struct Slot {
    bool done = false;
    std::optional<FoundPage> page;
    std::exception_ptr error;
  };

  void stop_and_join();
  void work();
  bool claim(std::string& name, size_t& sequence);
  void signal_if_waiting();

  const ArchiveImage& image_;
  const std::string search_text_;
  const size_t in_flight_limit_;
  const std::function<void()> results_waiting_;

  std::mutex mutex_;
  std::condition_variable room_;
  RecordWalk walk_;  // under mutex_
  // The pages the index names, instead of the walk; none without an index that can answer.
  const SearchIndex* index_ = nullptr;
  std::optional<std::vector<uint32_t>> candidates_;
  size_t next_candidate_ = 0;  // under mutex_
  bool walk_over_ = false;     // no record is claimed any more (also after an error)
  bool stopping_ = false;
  bool signalled_ = false;    // results_waiting_ called since the last take
  size_t first_untaken_ = 0;  // the sequence number of slots_.front()
  size_t waiting_bytes_ = 0;  // held by the finished results not yet taken
  std::deque<Slot> slots_;    // claimed records from first_untaken_ on

  std::vector<std::thread> workers_;
};

}  // namespace ebook
