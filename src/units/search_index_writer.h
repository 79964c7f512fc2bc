#pragma once
// Writes the search index record (search_index_format.h): the builder feeds it each searchable
// page in the order the viewer's walk meets them, and appends its record after all others.

#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "archive_image.h"
#include "byte_text.h"
#include "record_positions_writer.h"

namespace ebook {

// The distinct grams of a page, as GramKey gives them, ascending: every 1-, 2- and 3-byte string
// of the page with A-Z lowered.
std::vector<uint32_t> PageGrams(std::string_view page);

// `prefix`, then a zlib stream of stored blocks holding `content`, in which neither record marker
// appears: the viewer's walk over the records, and its search for this record's end, pass over it.
Bytes MarkerFreeStoredStream(Bytes content, const Bytes& prefix = {});

class SearchIndexWriter {
 public:
  // `threads` note the pages' grams beside the caller, each a share of the grams; with 0 or 1
  // add_page notes them itself.
  explicit SearchIndexWriter(unsigned threads = 1);
  ~SearchIndexWriter();
  SearchIndexWriter(const SearchIndexWriter&) = delete;
  SearchIndexWriter& operator=(const SearchIndexWriter&) = delete;

  // A page's grams as PageGrams gives them, parted into the threads' shares (each ascending), so
  // that each thread reads only its own: for the callers' threads to do.
  struct SharedGrams {
    std::vector<uint32_t> grams;
    std::vector<uint32_t> ends;  // where each share ends in `grams`
  };
  SharedGrams share(const std::vector<uint32_t>& grams) const;

  // The next page of the walk.
  void add_page(std::string_view name, SharedGrams grams);
  void add_page(std::string_view name, const std::vector<uint32_t>& grams) {
    add_page(name, share(grams));
  }

  uint32_t pages() const { return pages_; }

  // The whole record, to be appended as the archive's last record after `bytes_before` bytes of
  // the region (what the viewer checks, so that an index is never used for a book changed since).
  // Waits for the pages still being noted; no page may be added after it. Empty for an index
  // whose content would pass the bound of one record: the book is then searched page by page.
  Bytes record(uint64_t bytes_before);

 private:
  struct Shard;
  struct Pending;
  void note(unsigned shard);
  void hand_over();

  std::vector<std::unique_ptr<Shard>> shards_;
  std::unique_ptr<Pending> pending_;
  std::vector<SharedGrams> batch_;  // pages not yet handed to the threads
  std::vector<std::thread> threads_;
  Bytes names_;
  uint32_t pages_ = 0;
};

// Whether an index record of `record_size` bytes is worth its room in a book whose searchable
// records take `page_bytes` compressed: at most a quarter of them. A small book, which the search
// reads in a moment, gets none, as grams of a few pages cost more room than the pages.
inline bool SearchIndexWorthItsRoom(size_t record_size, size_t page_bytes) {
  return record_size <= page_bytes / 4;
}

// The record that indexes every searchable record of `image` in walk order, as the search of all
// pages reads them; for tests and for books made without the builder. With kWhenWorthItsRoom,
// nothing for a book where it is not (as the builder does).
enum class IndexRoom { kAlways, kWhenWorthItsRoom };
Bytes SearchIndexRecordOf(const ArchiveImage& image, IndexRoom room = IndexRoom::kAlways);

// The index record of a book searched page by page: an empty stream, which the viewer takes for no
// index. The positions of the records are planned before the pages are deflated, so they list the
// index before it is known whether it is worth its room; where it is not, this one takes its place.
Bytes NoSearchIndexRecord();

// Appends to `archive` (a viewer's file) the positions record, `records`, and last the search
// index of their searchable pages, listed by the positions, as the builder writes a book; with
// kWhenWorthItsRoom, NoSearchIndexRecord where the index is not worth its room.
void AppendRecordsWithSearchIndex(Bytes& archive, std::vector<RawRecord> records,
                                  IndexRoom room = IndexRoom::kWhenWorthItsRoom);

}  // namespace ebook
