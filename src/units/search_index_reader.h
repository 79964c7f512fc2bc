#pragma once
// The search index record read in place from a book's bytes (search_index_format.h): which of the
// searchable pages may hold a text. Every page that holds it is among them; the caller still
// looks at each one, so the answers are the search's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive_image.h"
#include "stored_stream_view.h"

namespace ebook {

class SearchIndex {
 public:
  // None when the book holds no index, or one that fails its checks: not the book's last record,
  // written for a region of another size, a stream or structure out of order, or a checksum of its
  // header, names and gram table that does not agree. The image must outlive the index.
  static std::optional<SearchIndex> Open(const ArchiveImage& image);

  // The searchable records in walk order, as the index numbers them.
  const std::vector<std::string>& pages() const { return pages_; }

  // The numbers of the pages, ascending, that may hold `text` (A-Z already lowered, not empty):
  // those holding all its grams. None when a list the answer needs is damaged.
  std::optional<std::vector<uint32_t>> candidates(std::string_view text) const;

 private:
  struct Entry {
    uint32_t gram = 0;
    uint32_t pages = 0;
    uint64_t offset = 0;
    uint32_t size = 0;
    uint8_t rice = 0;
    uint8_t form = 0;
    uint32_t crc = 0;
  };
  explicit SearchIndex(StoredStreamView content) : content_(std::move(content)) {}
  std::optional<Entry> entry_at(uint32_t index) const;
  // False for a missing or damaged entry; an absent gram gives an entry of no pages.
  bool find(uint32_t gram, Entry& entry) const;
  bool apply(const Entry& entry, std::vector<uint64_t>& pages, bool first) const;

  StoredStreamView content_;
  uint32_t grams_ = 0;
  uint64_t table_begin_ = 0;
  uint64_t lists_begin_ = 0;
  uint64_t lists_size_ = 0;
  std::vector<std::string> pages_;
};

}  // namespace ebook
