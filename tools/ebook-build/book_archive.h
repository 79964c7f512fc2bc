#pragma once
// From a book folder to the records of its book: every check an author needs, and the records in
// their fixed order. The builder's own records are small and made at once; pages are only named
// here and read when their turn comes (record_stream.h), so a book is never held whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ebook-build/book_checks.h"
#include "ebook-build/book_folder.h"
#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

struct PlannedRecord {
  Bytes name;
  Bytes content;               // a record made by the builder (settings, contents, pictures)
  std::optional<size_t> page;  // or a page: its place in BookPlan::folder.pages
  uint64_t size = 0;           // the content's size, or the page file's size on disk
  bool stored_as_is = false;   // `content` is the record's data already, written as it is
  // Made of the records before it once they are written (the search index, always last): its
  // caller writes it, StreamBookRecords leaves it out.
  bool written_after_streaming = false;
};

struct BookPlan {
  BookFolder folder;
  PageNames page_names;
  // The anchors of home and the outline; the pages add theirs as they are read.
  AnchorChecks anchors;
  // XPOS.KUVE (the positions of all records), XLST.KUVE (the names of the other internal
  // records), XSE1.KUVE, XTOC.KUVE, the splash, logo and button records, the pages sorted by name,
  // and XSIX.KUVE (the search index of the pages).
  std::vector<PlannedRecord> records;
};

// Scans the folder, makes and checks the builder's own records and checks the references of
// settings and outline to pages; everything found is reported. Pages are checked as they are read.
BookPlan PlanBook(const std::string& folder, Diagnostics& diagnostics);

}  // namespace ebook
