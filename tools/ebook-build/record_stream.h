#pragma once
// Reading, checking and deflating a book's records on every core while they are written in their
// fixed order: only a bounded part of the book is held at any time, whatever its size.

#include <cstddef>
#include <functional>
#include <vector>

#include "ebook-build/atomic_file.h"
#include "ebook-build/book_archive.h"
#include "ebook-build/build_progress.h"
#include "ebook-build/diagnostics.h"
#include "units/search_index_writer.h"

namespace ebook {

// Content read and not yet written is kept within this many bytes (a single larger record is
// handled alone); with what its deflating holds beside it, a build stays far below 256 MB.
inline constexpr size_t kRecordsInFlightBudget = size_t{64} << 20;

struct RecordStreamLimits {
  unsigned threads = 0;                                // deflating threads; 0: one per core
  size_t budget = 0;                                   // 0: kRecordsInFlightBudget
  std::function<void(const BuildProgress&)> progress;  // after each record, on the calling thread
  SearchIndexWriter* search_index = nullptr;           // given each searched page written
};

// Reads each page and checks its links, deflates every record and appends the records to `out`
// in the plan's order, giving the same bytes as deflating them one after another. Reports what it
// finds in `diagnostics`, in the records' order; after the first error (or from the start when
// `out` is null, or `diagnostics` already holds errors) nothing more is deflated or written, but
// every page is still checked. Returns where each record starts in `out`. The records written
// after streaming, at the plan's end, are left to the caller.
std::vector<size_t> StreamBookRecords(const BookPlan& plan, const RecordStreamLimits& limits,
                                      AtomicFile* out, Diagnostics& diagnostics);

}  // namespace ebook
