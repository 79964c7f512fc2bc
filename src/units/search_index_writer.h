#pragma once
// Writes the search index record (search_index_format.h): the builder feeds it each searchable
// page in the order the viewer's walk meets them, and appends its record after all others.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive_image.h"
#include "byte_text.h"

namespace ebook {

// The distinct grams of a page, as GramKey gives them, ascending: every 1-, 2- and 3-byte string
// of the page with A-Z lowered.
std::vector<uint32_t> PageGrams(std::string_view page);

// A zlib stream of stored blocks holding `content`, in which neither record marker appears:
// the viewer's walk over the records, and its search for this record's end, pass over it.
Bytes MarkerFreeStoredStream(Bytes content);

class SearchIndexWriter {
 public:
  // The next page of the walk; `grams` as PageGrams gives them.
  void add_page(std::string_view name, const std::vector<uint32_t>& grams);

  uint32_t pages() const { return pages_; }

  // The whole record, to be appended as the archive's last record after `bytes_before` bytes of
  // the region (what the viewer checks, so that an index is never used for a book changed since).
  Bytes record(uint64_t bytes_before) const;

 private:
  struct Postings {
    uint32_t next = 0;  // the first page number the next gap counts from
    uint32_t count = 0;
    Bytes gaps;  // varint coded
  };
  std::unordered_map<uint32_t, Postings> postings_;
  Bytes names_;
  uint32_t pages_ = 0;
};

// The record that indexes every searchable record of `image` in walk order, as the search of all
// pages reads them; for tests and for books made without the builder.
Bytes SearchIndexRecordOf(const ArchiveImage& image);

}  // namespace ebook
