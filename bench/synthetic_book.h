#pragma once
// A large book made up for the benchmarks: HTML-like pages of generated words that compress about
// as well as real pages do, the same bytes on every run, stored with our own archive writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "units/byte_text.h"

namespace ebook::bench {

struct BookPage {
  std::string name;  // as stored: upper case, "/" between folders
  Bytes content;
};

struct BookShape {
  size_t page_count = 10000;
  size_t mean_page_bytes = 10 * 1024;
  uint64_t seed = 0x5EED'B00C;
};

// Pages P00000.HTM, P00001.HTM, ...; one in ten lies in IMG/ and one in ten in A/B/. The last page
// always lies in the top folder.
std::vector<BookPage> MakeSyntheticPages(const BookShape& shape = BookShape());

// The archive region of a book: settings and table of contents first, as shipped books begin,
// then every page in the given order.
Bytes BuildArchive(const std::vector<BookPage>& pages);

// Sum of the pages' content sizes.
size_t TotalContentBytes(const std::vector<BookPage>& pages);

}  // namespace ebook::bench
