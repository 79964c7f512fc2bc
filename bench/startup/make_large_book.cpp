// Makes a large book from a built one: the same viewer and records, and generated pages and
// pictures added among the pages, in the builder's order (internal records first, then every page
// by name). The generated pages lie in MANUAL/, so the book's own first page comes before them and
// its style sheet and pictures (STYLE.CSS, PICTURES/...) after them.
//
//   make_large_book [--plain] [--generated-last] [--no-positions] [--no-search-index] <book>
//                   <output> [<megabytes>]
//
// The search index of all pages is made again and written last, as the builder does;
// --no-search-index leaves it out.
//
// --generated-last names the generated pages ZMANUAL/..., so that they follow all of the book's
// own pages, its style sheet and pictures too. --plain keeps of the internal records only the
// settings (and the list of internal records, rewritten to name them alone), as the builder makes a
// book of a folder of pages: no contents, splash or toolbar pictures. The positions of all records
// are written first, as the builder does; --no-positions leaves them out, as older books are.
//
// Pages are HTML of generated words (about 10 KB, deflating about 3 to 1); two fifths of the
// content are pictures of random bytes (about 200 KB, which deflate cannot shrink), as manuals
// hold. Deflated at level 6 on every core; the same bytes on every run.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "os/os_files.h"
#include "synthetic_book.h"
#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "units/record_positions.h"
#include "units/record_positions_writer.h"
#include "units/record_walk.h"
#include "units/search_index_format.h"
#include "units/search_index_writer.h"
#include "units/zlib_inflate.h"

namespace {

using ebook::Bytes;

struct Record {
  std::string name;
  Bytes compressed;
};

Bytes RandomBytes(uint64_t seed, size_t size) {
  Bytes out(size, '\0');
  uint64_t state = seed;
  for (size_t i = 0; i < size; i += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (size_t j = 0; j < 8 && i + j < size; ++j) out[i + j] = static_cast<char>(z >> (8 * j));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false;
  bool generated_last = false;
  bool positions = true;
  bool search_index = true;
  while (argc > 1 && std::string_view(argv[1]).starts_with("--")) {
    const std::string_view option = argv[1];
    if (option == "--plain") {
      plain = true;
    } else if (option == "--generated-last") {
      generated_last = true;
    } else if (option == "--no-positions") {
      positions = false;
    } else if (option == "--no-search-index") {
      search_index = false;
    } else {
      std::fprintf(stderr, "make_large_book: unknown option %s\n", argv[1]);
      return 2;
    }
    --argc;
    ++argv;
  }
  const std::string folder = generated_last ? "ZMANUAL/" : "MANUAL/";
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: make_large_book [--plain] [--generated-last] [--no-positions] "
                 "[--no-search-index] <book> <output> "
                 "[<megabytes>]\n");
    return 2;
  }
  const size_t megabytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1024;
  try {
    const ebook::ArchiveImage book = ebook::LoadArchiveImage(argv[1]);
    std::vector<Record> internal;
    std::vector<Record> pages;
    ebook::RecordWalk walk(book);
    ebook::WalkedRecord walked;
    while (walk.next(walked)) {
      const std::optional<ebook::RecordLocation> where = book.locate(walked.name);
      if (!where || where->marker_offset != walked.marker_offset) continue;
      Record record{
          std::string(walked.name),
          Bytes(book.bytes().substr(where->data_begin, where->data_end - where->data_begin))};
      // The book's own search index goes: a new one is made of all the pages below.
      if (walked.name == ebook::kSearchIndexRecord) continue;
      const bool is_internal = ebook::RecordExtension(walked.name) == ebook::kInternalExtension;
      if (record.name == ebook::kRecordPositionsRecord) continue;  // made again below
      if (record.name == ebook::kInternalRecordsRecord) {
        Bytes listed = positions ? Bytes(ebook::kRecordPositionsRecord) + "\n" : Bytes();
        if (plain) {
          listed += Bytes(ebook::kSettingsRecord) + "\n";
        } else {
          const Bytes old = ebook::InflateZlibStream(record.compressed);
          for (size_t at = 0; at < old.size();) {
            const size_t end = std::min(old.find('\n', at), old.size());
            const std::string_view name = std::string_view(old).substr(at, end - at);
            if (!name.empty() && name != ebook::kRecordPositionsRecord &&
                name != ebook::kSearchIndexRecord)
              listed += Bytes(name) + "\n";
            at = end + 1;
          }
        }
        if (search_index) listed += Bytes(ebook::kSearchIndexRecord) + "\n";
        record.compressed = ebook::DeflateZlibStream(listed);
      } else if (is_internal && plain && record.name != ebook::kSettingsRecord) {
        continue;
      }
      (is_internal ? internal : pages).push_back(std::move(record));
    }

    // Three fifths pages, two fifths pictures.
    const size_t content = megabytes << 20;
    ebook::bench::BookShape shape;
    shape.page_count = content * 3 / 5 / shape.mean_page_bytes;
    std::vector<ebook::bench::BookPage> made = ebook::bench::MakeSyntheticPages(shape);
    constexpr size_t kPictureBytes = 200 * 1024;
    const size_t pictures = content * 2 / 5 / kPictureBytes;
    const size_t first_new = pages.size();
    pages.resize(first_new + made.size() + pictures);

    std::atomic<size_t> next{0};
    const auto work = [&] {
      char name[64];
      for (size_t i = next++; i < made.size() + pictures; i = next++) {
        Record& record = pages[first_new + i];
        if (i < made.size()) {
          record.name = folder + made[i].name;
          record.compressed = ebook::DeflateZlibStream(made[i].content);
          Bytes().swap(made[i].content);
        } else {
          std::snprintf(name, sizeof name, "PICTURES/PIC%06zu.PNG", i - made.size());
          record.name = folder + name;
          record.compressed = ebook::DeflateZlibStream(RandomBytes(i, kPictureBytes));
        }
      }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    std::sort(pages.begin(), pages.end(),
              [](const Record& a, const Record& b) { return a.name < b.name; });

    Bytes out(book.bytes().substr(0, book.region_begin()));
    std::vector<ebook::RawRecord> records;
    records.reserve(internal.size() + pages.size());
    for (std::vector<Record>* list : {&internal, &pages})
      for (Record& record : *list) records.push_back({record.name, std::move(record.compressed)});
    const size_t written = records.size() + (positions ? 1 : 0) + (search_index ? 1 : 0);
    // The search index of all its pages, last, as the builder writes it: listed by the positions.
    if (positions && search_index) {
      ebook::AppendRecordsWithSearchIndex(out, std::move(records));
    } else if (positions) {
      ebook::AppendRecordsWithPositions(out, records);
    } else {
      for (const ebook::RawRecord& record : records)
        ebook::AppendRawRecord(out, record.name, record.compressed);
      if (search_index)
        out += ebook::SearchIndexRecordOf(ebook::ArchiveImage(out),
                                          ebook::IndexRoom::kWhenWorthItsRoom);
    }
    if (!ebook::WriteWholeFile(argv[2], out, 0755) || chmod(argv[2], 0755) != 0) {
      std::fprintf(stderr, "make_large_book: cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("%s: %zu records, %zu MB of content added, %.1f MiB\n", argv[2], written, megabytes,
                static_cast<double>(out.size()) / (1 << 20));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_large_book: %s\n", error.what());
    return 1;
  }
  return 0;
}
