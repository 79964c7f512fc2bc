#pragma once
// From a book folder to the archive the viewer reads: every check an author needs, then the
// records in their fixed order.

#include <optional>
#include <string>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

struct BookRecord {
  Bytes name;
  Bytes content;
};

// The records of the folder's book: XSE1.KUVE, XTOC.KUVE, the splash, logo and button records,
// then the pages sorted by name. nullopt when the folder has errors; everything found is reported.
std::optional<std::vector<BookRecord>> CollectBookRecords(const std::string& folder,
                                                          Diagnostics& diagnostics);

struct BookArchive {
  Bytes bytes;
  std::vector<size_t> record_offsets;  // where each record's start marker lies in `bytes`
};

BookArchive WriteBookArchive(const std::vector<BookRecord>& records);

}  // namespace ebook
