#pragma once
// Writing the page records of an image below a folder, on threads of its own, so that a reader
// can browse the pages already written while the rest follow. A page asked for before its turn
// is written next; whoever asks waits for it alone, not for the whole book.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive_image.h"
#include "skipped_records.h"

namespace ebook {

class PageExtraction {
 public:
  // Starts writing every page record of `image` (names not ending in ".KUVE") below the open
  // folder `folder_fd`, whose path `folder` (ending in "/") is, on `threads` threads (0: one per
  // usable core). The image and the descriptor must outlive this object. `on_end`, when given, is
  // called once on an extraction thread when the last page is written or the work has stopped.
  // The pages of a mapped image are given back as they are written: the book's file never stays
  // resident as a whole.
  // With `asked_only`, only the pages asked for (want, wait_for) are written until write_all() is
  // called: a reader's first page does not share the machine with the rest of the book.
  PageExtraction(const ArchiveImage& image, int folder_fd, std::string folder, unsigned threads = 0,
                 std::function<void()> on_end = {}, bool asked_only = false);
  // Stops after the records being written and waits for the threads.
  ~PageExtraction();
  PageExtraction(const PageExtraction&) = delete;
  PageExtraction& operator=(const PageExtraction&) = delete;

  // Waits until the record that is written at `path` (relative to the folder, "\" or "/", any
  // letter case) is written or left out, writing it before the records not yet started; returns
  // at once for a path no record is written at, and when the extraction is over.
  void wait_for(std::string_view path);
  // Writes the record at `path` before the others not yet started, without waiting.
  void want(std::string_view path);

  // Goes on with every page, after those asked for.
  void write_all();

  // Whether every record is done (or the work has stopped).
  bool finished() const { return over_.load(std::memory_order_acquire); }
  // How many records were left out so far.
  size_t skipped_count() const { return skipped_count_.load(std::memory_order_acquire); }
  // The records left out so far, in archive order.
  std::vector<SkippedRecord> skipped_so_far() const;

  // Waits for the end and returns the records left out, in archive order, as one writer going
  // through the archive would leave them out. An error that is not one record's (it stops the
  // others) is raised here: that of the first such record in archive order.
  std::vector<SkippedRecord> finish();

 private:
  enum class ChainState : unsigned char { kPending, kTaken, kDone };

  void run(unsigned threads);
  void walk();
  void work();
  bool take_chain(size_t& chain);
  void write_chain(size_t chain);
  void release_behind();
  RecordLocation location_of(size_t record) const;
  // Before the walk is over: writes at once the page record a look-up finds for `path` (as given,
  // or with "\" for "/"); false when there is none, or the walk is over.
  bool write_early(std::string_view path);
  // At the walk's end: a page written early stays when nothing else is written at its path or
  // around it; otherwise it is taken away again and its records are written in archive order.
  void settle_early_pages(std::vector<ChainState>& state, std::vector<std::string>& why);
  void remove_early_page(const std::string& name) const;
  // The chain written at `path`, once the walk is over; false for none.
  bool chain_at(std::string_view path, size_t& chain) const;

  const ArchiveImage& image_;
  const int folder_fd_;
  const std::string folder_;
  const std::function<void()> on_end_;

  // Filled by the walk, read-only once `walked_` is set.
  // Copies: reading names in the mapping again would map its pages back in.
  std::vector<std::string> names_;
  std::vector<size_t> marker_of_;     // each name's own start marker
  std::vector<size_t> first_marker_;  // the first marker of each name's upper-case form, or npos
  std::vector<std::vector<size_t>> chains_;
  std::unordered_map<std::string, size_t> chain_of_path_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool walked_ = false;
  bool asked_only_;
  std::vector<ChainState> state_;
  std::vector<size_t> wanted_;
  size_t next_chain_ = 0;
  size_t lowest_open_chain_ = 0;  // every chain before it is done
  size_t released_below_ = 0;     // the image's pages before this were given back
  std::vector<std::string> why_;  // each written by the chain's thread before it is marked done
  size_t failed_record_ = 0;
  std::exception_ptr failure_;

  struct EarlyPage {
    std::string name;  // as stored
    size_t marker = 0;
    std::string why;
  };
  mutable std::mutex early_mutex_;  // held while a page is written early and while they are settled
  std::unordered_map<std::string, EarlyPage> early_;  // by path key
  bool early_closed_ = false;

  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> over_{false};
  std::atomic<size_t> skipped_count_{0};
  std::thread runner_;
};

}  // namespace ebook
