#include "marker_scan.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "archive_format.h"
#include "find_bytes.h"
#include "os/usable_cores.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ebook {
namespace {

constexpr unsigned kMostThreads = 8;

// Appends the markers that start in [begin, end) of `region` (a marker may run past `end`); false
// once `total` passes `max_markers`.
bool ScanPiece(std::string_view region, size_t begin, size_t end, size_t max_markers,
               std::atomic<size_t>& total, std::vector<size_t>& found) {
  const char* bytes = region.data();
  const size_t size = region.size();
  const auto add = [&](size_t offset) {
    found.push_back(offset);
    return total.fetch_add(1, std::memory_order_relaxed) + 1 <= max_markers;
  };
  size_t at = begin;
#if defined(__SSE2__)
  // Sixteen places at a time: each compares its four bytes with the marker's.
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i one = _mm_set1_epi8('1');
  const __m128i bang = _mm_set1_epi8('!');
  for (; at < end && size >= 19 && at <= size - 19; at += 16) {
    const auto load = [&](size_t shift) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + shift));
    };
    const __m128i hits =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(0), hash), _mm_cmpeq_epi8(load(1), one)),
                      _mm_and_si128(_mm_cmpeq_epi8(load(2), bang), _mm_cmpeq_epi8(load(3), hash)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    while (mask != 0) {
      const size_t offset = at + static_cast<size_t>(__builtin_ctz(mask));
      mask &= mask - 1;
      if (offset < end && !add(offset)) return false;
    }
  }
#endif
  // The rest bytewise, looking no further than a marker that starts before the piece's end.
  const std::string_view window =
      region.substr(0, std::min(size, end + kRecordStartMarker.size() - 1));
  for (size_t hit = FindBytes(window, kRecordStartMarker, at); hit != std::string_view::npos;
       hit = FindBytes(window, kRecordStartMarker, hit + 1)) {
    if (!add(hit)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<size_t>> FindStartMarkers(std::string_view region, size_t max_markers,
                                                    const MarkerScanOptions& options) {
  const size_t piece = std::max<size_t>(options.piece_bytes, 64);
  const size_t pieces = std::max<size_t>((region.size() + piece - 1) / piece, 1);
  unsigned threads =
      options.threads != 0
          ? options.threads
          : std::min(kMostThreads, static_cast<unsigned>(UsableCores()));
  threads = static_cast<unsigned>(std::min<size_t>(threads, pieces));

  std::vector<std::vector<size_t>> found(pieces);
  std::atomic<size_t> total{0};
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed) ||
          (options.stop && options.stop->load(std::memory_order_relaxed))) {
        failed = true;
        return;
      }
      const size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= pieces) return;
      const size_t begin = index * piece;
      const size_t end = std::min(region.size(), begin + piece);
      if (!ScanPiece(region, begin, end, max_markers, total, found[index])) {
        failed = true;
        return;
      }
      if (options.piece_done) options.piece_done(begin, end - begin);
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failed) return std::nullopt;

  std::vector<size_t> markers;
  markers.reserve(total.load());
  for (std::vector<size_t>& list : found) {
    markers.insert(markers.end(), list.begin(), list.end());
    std::vector<size_t>().swap(list);
  }
  return markers;
}

}  // namespace ebook
