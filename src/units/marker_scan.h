#pragma once
// Finding every record start marker "#1!#" of an archive region, the pass the record index is
// built from. Large regions are cut into pieces searched on several threads; the answer is the
// same as one search from the start: every offset where the four bytes begin, overlaps included,
// in order.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ebook {

struct MarkerScanOptions {
  size_t piece_bytes = size_t{2} << 20;
  // At most this many threads (0: one per core, up to 8); regions of one piece use the caller's.
  unsigned threads = 0;
  // Called, on the thread that searched it, once a piece [offset, offset + size) is done.
  std::function<void(size_t offset, size_t size)> piece_done;
  // Set by another thread to end the search early; the answer is then none.
  const std::atomic<bool>* stop = nullptr;
};

// The markers' offsets, or none once more than `max_markers` are found (no archive holds that
// many, so the search ends there and never holds more) or when stopped.
std::optional<std::vector<size_t>> FindStartMarkers(std::string_view region, size_t max_markers,
                                                    const MarkerScanOptions& options = {});

}  // namespace ebook
