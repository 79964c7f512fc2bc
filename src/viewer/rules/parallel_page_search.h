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

#include "settings/search_choices.h"
#include "units/archive_image.h"
#include "units/record_walk.h"
#include "units/search_index_reader.h"
#include "viewer/rules/bm25_ranking.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/search_snippet.h"

namespace ebook {

// A hit as the results list shows it.
struct FoundPage {
  std::string record_name;
  std::u16string caption;  // the title with its references decoded, or the record name
  SearchSnippet snippet;
  // The page's source holds the text, but neither its text nor its title does: the snippet is
  // cut from the source.
  bool in_markup_only = false;
  // For the order by relevance: whether the title holds the search's text, and the page's words
  // with the search's terms counted (none in book order).
  bool title_match = false;
  PageTerms terms;
  friend bool operator==(const FoundPage&, const FoundPage&) = default;
};

// The caption and line of text of a hit, and what the order of `choices` needs of it;
// `search_text` as SearchTextOf gives it.
FoundPage DescribeHit(const SearchHit& hit, std::string_view search_text,
                      const SearchChoices& choices = {});

// The threads a search of all pages uses: every core, at least one.
unsigned SearchThreads();

class ParallelPageSearch {
 public:
  // Starts `threads` workers over `image`, which must outlive the search. `results_waiting` is
  // called on a worker thread (or in `take`) when results wait to be taken, once until the next
  // `take`; it must not call back into the search. `choices` says what of a page is matched and
  // what its results must hold for their order; they are handed out in archive order all the same.
  // With the book's `index` (which must outlive the search too) only the pages it names as
  // candidates are read; the results are the same. Matching the text a reader sees reads every
  // searchable page, index or not: a page's text may hold what its bytes do not ("caf&eacute;",
  // "N<b>ee</b>dle"), so nothing that knows only the bytes may leave a page out.
  ParallelPageSearch(const ArchiveImage& image, std::string search_text, unsigned threads,
                     std::function<void()> results_waiting, SearchChoices choices = {},
                     const SearchIndex* index = nullptr);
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
  const SearchChoices choices_;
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
