// Random books and texts: the search of all pages with the book's search index finds what the
// one-thread walk without it finds, in the same order, also when a byte of the index is changed;
// and arbitrary bytes taken as a book with an index never crash the index's checks.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"

namespace {

using ebook::fuzz::Check;

std::vector<std::string> Walked(const ebook::ArchiveImage& image, const std::string& text) {
  std::vector<std::string> names;
  ebook::PageSearch search(image, text);
  std::optional<ebook::SearchHit> hit;
  while (search.step(hit))
    if (hit) names.push_back(hit->record_name);
  return names;
}

std::vector<std::string> WithIndex(const ebook::ArchiveImage& image, const std::string& text,
                                   const ebook::SearchIndex& index) {
  std::mutex mutex;
  std::condition_variable told;
  bool waiting = false;
  ebook::ParallelPageSearch search(
      image, text, 2,
      [&] {
        const std::lock_guard lock(mutex);
        waiting = true;
        told.notify_one();
      },
      ebook::SearchChoices{}, &index);
  std::vector<ebook::FoundPage> found;
  do {
    std::unique_lock lock(mutex);
    told.wait(lock, [&] { return waiting; });
    waiting = false;
  } while (search.take(found, 3));
  std::vector<std::string> names;
  for (const ebook::FoundPage& page : found) names.push_back(page.record_name);
  return names;
}

std::vector<std::string> Split(std::string_view bytes, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = bytes.find(separator); at != std::string_view::npos;
       from = at + 1, at = bytes.find(separator, from))
    parts.emplace_back(bytes.substr(from, at - from));
  parts.emplace_back(bytes.substr(from));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 3) return 0;
  const std::string input(reinterpret_cast<const char*>(bytes) + 3, size - 3);
  // Arbitrary bytes as a book: the checks refuse what is not an index, and never read past it.
  {
    ebook::Bytes book = input;
    book += ebook::kRecordEndMarker;
    book += ebook::kSearchIndexRecord;
    const ebook::ArchiveImage image(book, 0);
    if (const std::optional<ebook::SearchIndex> index = ebook::SearchIndex::Open(image)) {
      for (const char* text : {"a", "ab", "abc", "abcd"}) (void)index->candidates(text);
    }
  }

  // Pages and texts: parts before the last separator are pages, the rest texts.
  std::vector<std::string> parts = Split(input, '\0');
  const std::vector<std::string> texts = Split(parts.back(), '\n');
  parts.pop_back();
  static const char* const kExtensions[] = {".HTM", ".HTML", ".TXT", ".CSS"};
  ebook::Bytes book;
  for (size_t i = 0; i < parts.size() && i < 64; ++i) {
    // A few names repeat, as a book made without the builder may have them.
    const std::string name =
        "P" + std::to_string(i % (bytes[0] % 8 + 1 + i / 2)) + kExtensions[(i + bytes[1]) % 4];
    ebook::AppendRecord(book, name, parts[i]);
  }
  book += ebook::SearchIndexRecordOf(ebook::ArchiveImage(book, 0));
  // One byte of the index changed, for some inputs.
  const size_t index_at =
      book.rfind(ebook::Bytes(ebook::kRecordStartMarker) + ebook::Bytes(ebook::kSearchIndexRecord));
  Check(index_at != ebook::Bytes::npos);
  if (bytes[2] & 1) {
    const size_t at =
        index_at + (size_t{bytes[2]} * 7919 + parts.size()) % (book.size() - index_at);
    book[at] = static_cast<char>(book[at] ^ (bytes[2] | 1));
  }
  const ebook::ArchiveImage image(book, 0);
  const std::optional<ebook::SearchIndex> index = ebook::SearchIndex::Open(image);
  Check(index.has_value() || (bytes[2] & 1));
  if (!index) return 0;
  for (size_t t = 0; t < texts.size() && t < 8; ++t) {
    const std::string text = ebook::SearchTextOf(texts[t]);
    if (text.empty()) continue;
    Check(WithIndex(image, text, *index) == Walked(image, text));
  }
  return 0;
}
