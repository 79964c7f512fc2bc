#include "viewer/rules/parallel_page_search.h"

#include <algorithm>
#include <utility>

#include "os/usable_cores.h"
#include "viewer/rules/book_text.h"
#include "viewer/rules/character_references.h"

namespace ebook {

namespace {

// Finished results waiting to be taken hold no page, but a title can be as long as its page: past
// this many bytes of them no record is claimed until the taker catches up.
constexpr size_t kMaxWaitingBytes = size_t{64} << 20;

size_t HeldBytes(const FoundPage& page) {
  return page.record_name.size() +
         sizeof(char16_t) * (page.caption.size() + page.snippet.text.size());
}

}  // namespace

FoundPage DescribeHit(const SearchHit& hit, std::string_view search_text,
                      const SearchChoices& choices) {
  FoundPage found;
  found.record_name = hit.record_name;
  found.caption = hit.caption_is_title ? TitleText(hit.caption) : DecodeBookText(hit.caption);
  const std::u16string searched = TextOfSearch(search_text);
  found.title_match =
      hit.caption_is_title && FindInText(found.caption, searched) != std::u16string_view::npos;
  if (choices.order == SearchOrder::kRelevance || hit.reading) {
    // The whole text is read anyway: the snippet is cut from it.
    std::optional<PageReading> read_here;
    const PageReading& reading =
        hit.reading ? *hit.reading : read_here.emplace(ReadPage(hit.page, hit.record_name));
    found.snippet = SnippetAround(reading.text, searched);
    if (choices.order == SearchOrder::kRelevance)
      found.terms = CountTerms(reading.text, RankingTerms(searched));
  } else {
    found.snippet = PageSnippet(hit.page, hit.record_name, search_text);
  }
  if (found.snippet.hit_length == 0 && !found.title_match) {
    // Not where the source is read in another encoding than the search's text was typed in.
    SearchSnippet in_markup = MarkupSnippet(hit.page, search_text);
    if (in_markup.hit_length > 0) {
      found.in_markup_only = true;
      found.snippet = std::move(in_markup);
    }
  }
  return found;
}

unsigned SearchThreads() {
  return static_cast<unsigned>(UsableCores());
}

ParallelPageSearch::ParallelPageSearch(const ArchiveImage& image, std::string search_text,
                                       unsigned threads, std::function<void()> results_waiting,
                                       SearchChoices choices, const SearchIndex* index)
    : image_(image),
      search_text_(std::move(search_text)),
      choices_(choices),
      // At most one inflated page a thread is held: a page is dropped once its caption and line
      // are made. The finished results waiting to be taken in order are small, and enough of
      // them are allowed that the workers seldom wait for the taker's turn.
      in_flight_limit_(16 * static_cast<size_t>(std::max(1u, threads))),
      results_waiting_(std::move(results_waiting)),
      walk_(image) {
  // The index knows the pages' bytes only: it answers for a match in the source alone.
  if (index != nullptr && choices_.match == SearchMatch::kSource) {
    candidates_ = index->candidates(search_text_);
    if (candidates_) index_ = index;
  }
  workers_.reserve(std::max(1u, threads));
  try {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) workers_.emplace_back([this] { work(); });
  } catch (...) {
    stop_and_join();
    throw;
  }
}

ParallelPageSearch::~ParallelPageSearch() {
  stop_and_join();
}

void ParallelPageSearch::stop_and_join() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// Under mutex_: the next searchable record and its place in the order, when there is room.
bool ParallelPageSearch::claim(std::string& name, size_t& sequence) {
  if (candidates_) {
    if (next_candidate_ < candidates_->size()) {
      name = index_->pages()[(*candidates_)[next_candidate_++]];
      sequence = first_untaken_ + slots_.size();
      slots_.emplace_back();
      return true;
    }
    walk_over_ = true;
    room_.notify_all();
    signal_if_waiting();
    return false;
  }
  WalkedRecord record;
  try {
    while (walk_.next(record)) {
      if (!IsSearchableRecord(record.name)) continue;
      name.assign(record.name);
      sequence = first_untaken_ + slots_.size();
      slots_.emplace_back();
      return true;
    }
  } catch (...) {
    // The walk's own failure takes the next place; nothing after it is searched.
    Slot& failed = slots_.emplace_back();
    failed.done = true;
    failed.error = std::current_exception();
  }
  walk_over_ = true;
  room_.notify_all();
  signal_if_waiting();
  return false;
}

void ParallelPageSearch::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    room_.wait(lock, [this] {
      return stopping_ || walk_over_ ||
             (slots_.size() < in_flight_limit_ && waiting_bytes_ < kMaxWaitingBytes);
    });
    std::string name;
    size_t sequence = 0;
    if (stopping_ || walk_over_ || !claim(name, sequence)) return;
    lock.unlock();
    Slot result;
    result.done = true;
    try {
      if (std::optional<SearchHit> hit = SearchRecord(image_, name, search_text_, choices_.match))
        result.page = DescribeHit(*hit, search_text_, choices_);
    } catch (...) {
      result.error = std::current_exception();
    }
    lock.lock();
    // A failed record ends the search at its place: later records are not claimed any more.
    if (result.error) {
      walk_over_ = true;
      room_.notify_all();
    }
    if (result.page) waiting_bytes_ += HeldBytes(*result.page);
    slots_[sequence - first_untaken_] = std::move(result);
    signal_if_waiting();
  }
}

// Under mutex_.
void ParallelPageSearch::signal_if_waiting() {
  if (signalled_ || stopping_) return;
  const bool front_done = !slots_.empty() && slots_.front().done;
  if (!front_done && !(walk_over_ && slots_.empty())) return;
  signalled_ = true;
  if (results_waiting_) results_waiting_();
}

bool ParallelPageSearch::take(std::vector<FoundPage>& found, size_t max_pages) {
  const std::lock_guard lock(mutex_);
  signalled_ = false;
  size_t taken = 0;
  const size_t in_flight = slots_.size();
  while (!slots_.empty() && slots_.front().done) {
    Slot& front = slots_.front();
    if (front.error) {
      if (taken > 0) break;  // raised at the next call, after these pages are shown
      std::rethrow_exception(front.error);
    }
    if (front.page) {
      if (taken == max_pages) break;
      waiting_bytes_ -= HeldBytes(*front.page);
      found.push_back(std::move(*front.page));
      ++taken;
    }
    slots_.pop_front();
    ++first_untaken_;
  }
  if (slots_.size() < in_flight) room_.notify_all();
  if (walk_over_ && slots_.empty()) {
    signalled_ = true;  // nothing more to signal
    return false;
  }
  // What is left ready, or the end, is signalled again for the next call.
  signal_if_waiting();
  return true;
}

}  // namespace ebook
