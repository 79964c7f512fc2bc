/*
 * Answers which pages may hold a text from the index stored in a book, without unpacking the page
 * lists up front. Open checks the record's place, section sizes and checksum, then loads the page
 * names, whose count bounds the later decoding. A query cuts the text into grams, finds each one's
 * table entry by binary search and intersects the page lists as bit sets, rarest first. Each list
 * has its own checksum, tested only when a query uses it, so damage there shows up as a failed
 * query and not in Open.
 */
#include "search_index_reader.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "archive_format.h"
#include "rice_code.h"
#include "search_index_format.h"

namespace ebook {

namespace {

// A text of many grams is narrowed by its rarest ones; the rest would only cost time, since every
// candidate is looked at anyway.
constexpr size_t kMostListsUsed = 16;

// Moves `at` past the number, so fields must be taken in the order they are stored. The caller
// makes sure that enough bytes are left.
template <typename Int>
Int TakeLittle(std::string_view bytes, size_t& at) {
  Int value = 0;
  for (size_t i = 0; i < sizeof(Int); ++i)
    value |= static_cast<Int>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  at += sizeof(Int);
  return value;
}

// Seven bits a byte, lowest first, with the high bit set on all but the last: 0xAC 0x02 gives 44 +
// (2 << 7) = 300. False when the bytes run out or a tenth byte still asks for more.
bool TakeVarint(std::string_view bytes, size_t& at, uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (at >= bytes.size()) return false;
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Passing the previous result as `crc` continues the checksum, so pieces taken in order give the
// same value as the whole.
uint32_t Crc(uint32_t crc, std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace

std::optional<SearchIndex> SearchIndex::Open(const ArchiveImage& image) {
  const std::optional<RecordLocation> where = image.locate(kSearchIndexRecord);
  if (!where || where->data_end == where->data_begin) return std::nullopt;
  // The last record: nothing was added to the book or cut from it since the index was made.
  if (where->data_end + kRecordEndMarker.size() + kSearchIndexRecord.size() != image.bytes().size())
    return std::nullopt;
  std::optional<StoredStreamView> content = StoredStreamView::Open(
      image.bytes().substr(where->data_begin, where->data_end - where->data_begin));
  if (!content) return std::nullopt;
  SearchIndex index(std::move(*content));
  std::string scratch;
  const std::optional<std::string_view> header =
      index.content_.read(0, kSearchIndexHeaderSize, scratch);
  if (!header || !header->starts_with(kSearchIndexMagic)) return std::nullopt;
  const std::string head(*header);
  size_t at = kSearchIndexMagic.size();
  const auto version = TakeLittle<uint32_t>(head, at);
  const auto pages = TakeLittle<uint32_t>(head, at);
  const auto grams = TakeLittle<uint32_t>(head, at);
  const auto names_size = TakeLittle<uint64_t>(head, at);
  const auto table_size = TakeLittle<uint64_t>(head, at);
  const auto lists_size = TakeLittle<uint64_t>(head, at);
  const auto bytes_before = TakeLittle<uint64_t>(head, at);
  const auto crc = TakeLittle<uint32_t>(head, at);
  const uint64_t room = index.content_.size() - kSearchIndexHeaderSize;
  // Each size is compared with the room left after the sections before it, not added up, so that a
  // huge stored size cannot wrap round and pass. The order of the tests matters: `room -
  // names_size` is meaningful only once names_size is known to fit.
  if (version != kSearchIndexVersion ||
      bytes_before != where->marker_offset - image.region_begin() || names_size > room ||
      table_size != uint64_t{grams} * kSearchIndexEntrySize || table_size > room - names_size ||
      lists_size > room - names_size - table_size)
    return std::nullopt;
  index.grams_ = grams;
  index.table_begin_ = kSearchIndexHeaderSize + names_size;
  index.lists_begin_ = index.table_begin_ + table_size;
  index.lists_size_ = lists_size;

  // Covers the header up to the checksum field itself, then the names and gram table, which may
  // come in several pieces because block headers interrupt them.
  uint32_t computed = Crc(0, head.substr(0, kSearchIndexHeaderSize - 4));
  index.content_.for_each_piece(
      kSearchIndexHeaderSize, names_size + table_size,
      [&computed](std::string_view piece) { computed = Crc(computed, piece); });
  if (computed != crc) return std::nullopt;

  const std::optional<std::string_view> names =
      index.content_.read(kSearchIndexHeaderSize, static_cast<size_t>(names_size), scratch);
  if (!names) return std::nullopt;
  // Each name takes at least two bytes, so a count past that is damage, not a reason to reserve.
  if (pages > names->size() / 2) return std::nullopt;
  index.pages_.reserve(pages);
  size_t name_at = 0;
  for (uint32_t i = 0; i < pages; ++i) {
    uint64_t length = 0;
    if (!TakeVarint(*names, name_at, length) || length == 0 || length > names->size() - name_at)
      return std::nullopt;
    index.pages_.emplace_back(names->substr(name_at, static_cast<size_t>(length)));
    name_at += static_cast<size_t>(length);
  }
  // The names must fill their section exactly; leftover bytes mean that the count and the section
  // disagree.
  if (name_at != names->size()) return std::nullopt;
  return index;
}

// `index` must be below grams_. Reads 18 bytes of the entry and, unless it is the last, 12 more,
// which reach to the end of the next entry's list offset.
std::optional<SearchIndex::Entry> SearchIndex::entry_at(uint32_t index) const {
  std::string scratch;
  // The entry and the next one's list offset, where this list ends.
  const bool last = index + 1 == grams_;
  const std::optional<std::string_view> bytes =
      content_.read(table_begin_ + uint64_t{index} * kSearchIndexEntrySize,
                    kSearchIndexEntrySize + (last ? 0 : kEntryListOffsetAt + 4), scratch);
  if (!bytes) return std::nullopt;
  Entry entry;
  size_t at = 0;
  entry.gram = TakeLittle<uint32_t>(*bytes, at);
  entry.pages = TakeLittle<uint32_t>(*bytes, at);
  entry.offset = TakeLittle<uint32_t>(*bytes, at);
  entry.rice = TakeLittle<uint8_t>(*bytes, at);
  entry.form = TakeLittle<uint8_t>(*bytes, at);
  entry.crc = TakeLittle<uint32_t>(*bytes, at);
  uint64_t end = lists_size_;
  if (!last) {
    at = kSearchIndexEntrySize + kEntryListOffsetAt;
    end = TakeLittle<uint32_t>(*bytes, at);
  }
  // Later arithmetic rests on these bounds: the list's size and the number of pages without the
  // gram are both found by subtraction.
  if (entry.pages > pages_.size() || entry.offset > end || end > lists_size_ || entry.rice > 31 ||
      (entry.form != kListOfPagesWith && entry.form != kListOfPagesWithout))
    return std::nullopt;
  entry.size = static_cast<uint32_t>(end - entry.offset);
  return entry;
}

// Relies on the table being sorted by gram. A false result means an unreadable entry, while an
// absent gram succeeds with zero pages, so that the caller can tell "no page" from "unknown".
bool SearchIndex::find(uint32_t gram, Entry& entry) const {
  uint32_t low = 0;
  uint32_t high = grams_;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const std::optional<Entry> at = entry_at(middle);
    if (!at) return false;
    if (at->gram == gram) {
      entry = *at;
      return true;
    }
    if (at->gram < gram) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  entry = Entry{gram, 0, 0, 0, 0, kListOfPagesWith, Crc(0, {})};
  return true;
}

// Narrows `pages` (one bit a page) to those of the entry's list; the first list sets them.
bool SearchIndex::apply(const Entry& entry, std::vector<uint64_t>& pages, bool first) const {
  std::string scratch;
  const std::optional<std::string_view> bits =
      content_.read(lists_begin_ + entry.offset, entry.size, scratch);
  if (!bits || Crc(0, *bits) != entry.crc) return false;
  const auto total = static_cast<uint32_t>(pages_.size());
  // A list of pages with the gram sets bits in an empty set; a list of pages without it clears
  // bits in a full one.
  std::vector<uint64_t> list(pages.size(), entry.form == kListOfPagesWith ? 0 : ~uint64_t{0});
  const bool with = entry.form == kListOfPagesWith;
  // The entry's count is of pages with the gram in either form: of 100 pages, 90 with it leave 10
  // coded numbers.
  const uint32_t coded = with ? entry.pages : total - entry.pages;
  const bool decoded = RiceDecode(*bits, coded, entry.rice, total, [&list, with](uint32_t page) {
    if (with) {
      list[page / 64] |= uint64_t{1} << (page % 64);
    } else {
      list[page / 64] &= ~(uint64_t{1} << (page % 64));
    }
  });
  // Decoding may fail after some calls, but those only touched the local `list`, so `pages` is
  // still unchanged.
  if (!decoded) return false;
  for (size_t i = 0; i < pages.size(); ++i) pages[i] = first ? list[i] : pages[i] & list[i];
  return true;
}

std::optional<std::vector<uint32_t>> SearchIndex::candidates(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  std::vector<uint32_t> grams;
  if (text.size() <= kLongestGram) {
    grams.push_back(GramKey(text));
  } else {
    // "abcde" gives "abc", "bcd" and "cde". A page may hold all three apart from each other, hence
    // only candidates. Repeats, as in "aaaa", are dropped so that no list is read twice.
    for (size_t i = 0; i + kLongestGram <= text.size(); ++i)
      grams.push_back(GramKey(text.substr(i, kLongestGram)));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  }
  std::vector<Entry> entries;
  for (const uint32_t gram : grams) {
    Entry entry;
    if (!find(gram, entry)) return std::nullopt;
    // One absent gram settles the answer: no page can hold the text, and no list needs reading.
    if (entry.pages == 0) return std::vector<uint32_t>();
    entries.push_back(entry);
  }
  // Rarest first, so the cut below keeps the lists that narrow most. Leaving lists out can only
  // add candidates, not lose a page.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.pages < b.pages; });
  if (entries.size() > kMostListsUsed) entries.resize(kMostListsUsed);

  std::vector<uint64_t> pages((pages_.size() + 63) / 64);
  for (size_t i = 0; i < entries.size(); ++i)
    if (!apply(entries[i], pages, i == 0)) return std::nullopt;
  std::vector<uint32_t> found;
  // The intersection cannot outgrow the rarest gram's list, apart from the surplus bits dropped
  // below.
  found.reserve(entries.front().pages);
  for (size_t word = 0; word < pages.size(); ++word) {
    // `bits & (bits - 1)` clears the lowest set bit, so pages come out ascending; bit 5 of word 1
    // is page 69.
    for (uint64_t bits = pages[word]; bits != 0; bits &= bits - 1)
      found.push_back(static_cast<uint32_t>(word * 64 + std::countr_zero(bits)));
  }
  // Bits past the last page are never set by a list of pages with a gram, and a list of pages
  // without one starts from all ones: drop them.
  while (!found.empty() && found.back() >= pages_.size()) found.pop_back();
  return found;
}

}  // namespace ebook
