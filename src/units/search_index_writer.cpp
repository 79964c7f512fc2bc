#include "search_index_writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>

#include "archive_format.h"
#include "archive_writer.h"
#include "byte_text.h"
#include "find_bytes.h"
#include "record_walk.h"
#include "rice_code.h"
#include "search_index_format.h"
#include "zlib_inflate.h"

namespace ebook {

namespace {

constexpr size_t kMaxStoredBlock = 65535;

void PutVarint(Bytes& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

template <typename Int>
void PutLittle(Bytes& out, Int value) {
  for (size_t i = 0; i < sizeof(Int); ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t Crc(uint32_t crc, std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Each block: where it starts in the content and in the stream, and its length.
struct PlacedBlock {
  size_t content_begin;
  size_t stream_begin;
  size_t length;
};

// Appends the stream to `stream`.
void StoredStream(const Bytes& content, const std::set<size_t>& splits,
                  std::vector<PlacedBlock>& blocks, Bytes& stream) {
  stream.reserve(stream.size() + content.size() + content.size() / 8192 + 64);
  stream += "\x78\x01";
  blocks.clear();
  size_t begin = 0;
  do {
    size_t end = std::min(content.size(), begin + kMaxStoredBlock);
    if (const auto split = splits.upper_bound(begin); split != splits.end() && *split < end)
      end = *split;
    const size_t length = end - begin;
    stream.push_back(end == content.size() ? '\x01' : '\x00');
    PutLittle(stream, static_cast<uint16_t>(length));
    PutLittle(stream, static_cast<uint16_t>(~length));
    blocks.push_back({begin, stream.size(), length});
    stream.append(content, begin, length);
    begin = end;
  } while (begin < content.size());
  const uint32_t adler = static_cast<uint32_t>(
      adler32_z(1, reinterpret_cast<const Bytef*>(content.data()), content.size()));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(adler >> shift));
}

// One bit for each gram of one length, kept for the thread: only the bits set are cleared again.
class GramSet {
 public:
  explicit GramSet(size_t bits) : words_((bits + 63) / 64) {}
  void add(uint32_t value) {
    uint64_t& word = words_[value / 64];
    const uint64_t bit = uint64_t{1} << (value % 64);
    if ((word & bit) != 0) return;
    word |= bit;
    added_.push_back(value);
  }
  // Appends the grams added, as keys of `length` bytes, ascending, and forgets them.
  void take(uint32_t length, std::vector<uint32_t>& keys) {
    std::sort(added_.begin(), added_.end());
    for (const uint32_t value : added_) {
      words_[value / 64] = 0;
      keys.push_back((length << 24) | value);
    }
    added_.clear();
  }

 private:
  std::vector<uint64_t> words_;
  std::vector<uint32_t> added_;
};

// The distinct 3-byte grams of a page, ascending: gathered in a small open-addressed set (most
// of a page's grams repeat), then sorted. Memory follows the distinct grams, not the page.
void DistinctTriples(std::string_view page, std::vector<uint32_t>& keys) {
  if (page.size() < 3) return;
  std::vector<uint32_t> slots(4096, 0);  // gram + 1; 0 is an empty slot
  size_t used = 0;
  unsigned bits = 12;
  const auto insert = [&](uint32_t value) {
    size_t slot = (value * 0x9E3779B1u) >> (32 - bits);
    while (slots[slot] != 0) {
      if (slots[slot] == value) return false;
      slot = (slot + 1) & (slots.size() - 1);
    }
    slots[slot] = value;
    return true;
  };
  uint32_t window = (uint32_t{static_cast<unsigned char>(LowerAscii(page[0]))} << 8) |
                    static_cast<unsigned char>(LowerAscii(page[1]));
  for (size_t i = 2; i < page.size(); ++i) {
    window = ((window << 8) | static_cast<unsigned char>(LowerAscii(page[i]))) & 0xFFFFFF;
    if (!insert(window + 1) || 2 * ++used <= slots.size()) continue;
    std::vector<uint32_t> old;
    old.swap(slots);
    ++bits;
    slots.assign(old.size() * 2, 0);
    for (const uint32_t value : old)
      if (value != 0) insert(value);
  }
  const size_t first = keys.size();
  for (const uint32_t value : slots)
    if (value != 0) keys.push_back((3u << 24) | (value - 1));
  std::sort(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
}

}  // namespace

std::vector<uint32_t> PageGrams(std::string_view page) {
  thread_local GramSet singles(1u << 8), pairs(1u << 16);
  std::vector<uint32_t> keys;
  DistinctTriples(page, keys);
  // Every shorter gram starts a triple, but for those of the page's last two bytes.
  for (const uint32_t key : keys) {
    pairs.add((key >> 8) & 0xFFFF);
    singles.add((key >> 16) & 0xFF);
  }
  const size_t tail = page.size() - std::min<size_t>(page.size(), 2);
  if (page.size() >= 2)
    pairs.add((uint32_t{static_cast<unsigned char>(LowerAscii(page[tail]))} << 8) |
              static_cast<unsigned char>(LowerAscii(page[tail + 1])));
  for (size_t i = tail; i < page.size(); ++i)
    singles.add(static_cast<unsigned char>(LowerAscii(page[i])));
  std::vector<uint32_t> shorter;
  singles.take(1, shorter);
  pairs.take(2, shorter);
  keys.insert(keys.begin(), shorter.begin(), shorter.end());
  return keys;
}

Bytes MarkerFreeStoredStream(Bytes content, const Bytes& prefix) {
  Bytes stream;
  std::set<size_t> splits;
  std::vector<PlacedBlock> blocks;
  // A marker that turns up is broken by a block header put inside it; one that a header or the
  // checksum makes with its neighbours is moved by a byte of padding at the content's end.
  for (int attempt = 0; attempt < 64; ++attempt) {
    stream.assign(prefix);
    StoredStream(content, splits, blocks, stream);
    bool clean = true;
    for (const std::string_view marker : {kRecordStartMarker, kRecordEndMarker}) {
      for (size_t hit = FindBytes(stream, marker, prefix.size()); hit != std::string_view::npos;
           hit = FindBytes(stream, marker, hit + 1)) {
        clean = false;
        std::vector<size_t> inside;  // content offsets of the marker's bytes from the content
        for (const PlacedBlock& block : blocks) {
          for (size_t at = hit; at < hit + marker.size(); ++at)
            if (at >= block.stream_begin && at < block.stream_begin + block.length)
              inside.push_back(block.content_begin + (at - block.stream_begin));
        }
        if (inside.size() >= 2) {
          splits.insert(inside.front() + 1);
        } else {
          content.push_back('\0');
        }
      }
    }
    if (clean) return stream;
  }
  throw std::runtime_error("the search index could not be stored without record markers");
}

// The page lists of the grams that fall to one share while pages come in: each gap (plus one) in
// Elias gamma code, a bit or two for the many grams on most pages, so that the lists of a large
// book stay a small part of its size until they are coded for good.
struct SearchIndexWriter::Shard {
  struct Postings {
    uint32_t next = 0;  // the first page number the next gap counts from
    uint32_t count = 0;
    uint8_t used = 8;  // bits of gaps.back() taken
    Bytes gaps;
    // Once all pages are in: the list as the record holds it.
    Bytes coded;
    uint8_t rice = 0;
    uint8_t form = kListOfPagesWith;

    void put(bool bit) {
      if (used == 8) {
        gaps.push_back('\0');
        used = 0;
      }
      if (bit) gaps.back() = static_cast<char>(gaps.back() | (1 << used));
      ++used;
    }
    void put_gap(uint32_t gap) {
      const uint64_t value = uint64_t{gap} + 1;
      const int top = 63 - std::countl_zero(value);
      for (int i = 0; i < top; ++i) put(false);
      for (int i = top; i >= 0; --i) put(((value >> i) & 1) != 0);
    }
    // The page numbers, ascending.
    void pages(std::vector<uint32_t>& out) const {
      rice_detail::BitReader reader(gaps);
      uint64_t page = 0;
      for (uint32_t i = 0; i < count; ++i) {
        int top = 0;
        while (!reader.bit()) ++top;
        uint64_t value = 1;
        for (int bit = 0; bit < top; ++bit) value = (value << 1) | uint64_t{reader.bit()};
        page += value - 1;
        out.push_back(static_cast<uint32_t>(page));
        ++page;
      }
    }
  };

  void add(uint32_t page, const SharedGrams& shared, unsigned share) {
    const uint32_t begin = share == 0 ? 0 : shared.ends[share - 1];
    for (uint32_t i = begin; i < shared.ends[share]; ++i) {
      const uint32_t gram = shared.grams[i];
      Postings& list = postings_of(gram);
      list.put_gap(page - list.next);
      list.next = page + 1;
      ++list.count;
    }
  }

  // Codes every list for good, once all `total` pages are in.
  void finish(uint32_t total) {
    std::vector<uint32_t> pages;
    std::vector<uint32_t> others;
    for (Postings& list : postings) {
      pages.clear();
      list.pages(pages);
      Bytes().swap(list.gaps);
      const std::vector<uint32_t>* coded = &pages;
      // A gram on most pages is cheaper as the list of the pages without it.
      if (uint64_t{list.count} * 2 > total) {
        others.clear();
        size_t at = 0;
        for (uint32_t page = 0; page < total; ++page) {
          if (at < pages.size() && pages[at] == page) {
            ++at;
          } else {
            others.push_back(page);
          }
        }
        list.form = kListOfPagesWithout;
        coded = &others;
      }
      list.rice = static_cast<uint8_t>(BestRiceParameter(*coded));
      list.coded = RiceEncode(*coded, list.rice);
    }
  }

  static unsigned ShareOf(uint32_t gram, unsigned shares) {
    return static_cast<unsigned>((uint64_t{gram * 0x9E3779B1u} * shares) >> 32);
  }

  Postings& postings_of(uint32_t gram) {
    if (2 * (postings.size() + 1) > slot_grams.size()) {
      const size_t size = std::max<size_t>(1024, 2 * slot_grams.size());
      slot_grams.assign(size, 0);
      slot_places.assign(size, 0);
      for (uint32_t place = 0; place < grams.size(); ++place) {
        size_t slot = Slot(grams[place], size);
        while (slot_grams[slot] != 0) slot = (slot + 1) & (size - 1);
        slot_grams[slot] = grams[place];
        slot_places[slot] = place;
      }
    }
    size_t slot = Slot(gram, slot_grams.size());
    while (slot_grams[slot] != 0) {
      if (slot_grams[slot] == gram) return postings[slot_places[slot]];
      slot = (slot + 1) & (slot_grams.size() - 1);
    }
    slot_grams[slot] = gram;
    slot_places[slot] = static_cast<uint32_t>(postings.size());
    grams.push_back(gram);
    return postings.emplace_back();
  }

  static size_t Slot(uint32_t gram, size_t size) {
    return static_cast<size_t>((uint64_t{gram} * 0xD6E8FEB86659FD93ull) >> 40) & (size - 1);
  }

  // An open-addressed table from gram to its place in `postings`; 0 is no gram.
  std::vector<uint32_t> slot_grams;
  std::vector<uint32_t> slot_places;
  std::vector<uint32_t> grams;  // of `postings`, in the order first met
  std::vector<Postings> postings;
};

// The pages handed to the noting threads and not yet noted by all of them.
// The batches of pages handed to the noting threads and not yet noted by all of them.
struct SearchIndexWriter::Pending {
  static constexpr size_t kBatchPages = 64;
  static constexpr size_t kMostWaiting = 16;
  struct Batch {
    uint32_t first_page;
    std::vector<SharedGrams> pages;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Batch> batches;
  size_t first = 0;          // the number of batches.front()
  std::vector<size_t> done;  // for each thread, the batches it has noted
  bool closed = false;
};

SearchIndexWriter::SearchIndexWriter(unsigned threads) {
  const unsigned shares = std::max(1u, threads);
  for (unsigned i = 0; i < shares; ++i) shards_.push_back(std::make_unique<Shard>());
  if (shares == 1) return;
  pending_ = std::make_unique<Pending>();
  pending_->done.assign(shares, 0);
  for (unsigned i = 0; i < shares; ++i) threads_.emplace_back([this, i] { note(i); });
}

SearchIndexWriter::~SearchIndexWriter() {
  if (pending_) {
    {
      const std::lock_guard lock(pending_->mutex);
      pending_->closed = true;
    }
    pending_->changed.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

SearchIndexWriter::SharedGrams SearchIndexWriter::share(const std::vector<uint32_t>& grams) const {
  const auto shares = static_cast<unsigned>(shards_.size());
  SharedGrams shared;
  shared.ends.assign(shares, 0);
  if (shares == 1) {
    shared.grams = grams;
    shared.ends[0] = static_cast<uint32_t>(grams.size());
    return shared;
  }
  for (const uint32_t gram : grams) ++shared.ends[Shard::ShareOf(gram, shares)];
  std::vector<uint32_t> at(shares, 0);
  for (unsigned i = 1; i < shares; ++i) at[i] = at[i - 1] + shared.ends[i - 1];
  for (unsigned i = 0; i < shares; ++i) shared.ends[i] = at[i] + shared.ends[i];
  shared.grams.resize(grams.size());
  for (const uint32_t gram : grams) shared.grams[at[Shard::ShareOf(gram, shares)]++] = gram;
  return shared;
}

void SearchIndexWriter::note(unsigned shard) {
  Pending& pending = *pending_;
  std::unique_lock lock(pending.mutex);
  for (;;) {
    pending.changed.wait(lock, [&] {
      return pending.closed || pending.done[shard] < pending.first + pending.batches.size();
    });
    if (pending.done[shard] == pending.first + pending.batches.size()) {  // closed, all noted
      lock.unlock();
      shards_[shard]->finish(pages_);
      return;
    }
    const Pending::Batch& batch = pending.batches[pending.done[shard] - pending.first];
    lock.unlock();
    // The batch stays in the queue, unchanged, until every thread has noted it.
    for (size_t i = 0; i < batch.pages.size(); ++i)
      shards_[shard]->add(batch.first_page + static_cast<uint32_t>(i), batch.pages[i], shard);
    lock.lock();
    ++pending.done[shard];
    const size_t slowest = *std::min_element(pending.done.begin(), pending.done.end());
    bool dropped = false;
    while (pending.first < slowest) {
      pending.batches.pop_front();
      ++pending.first;
      dropped = true;
    }
    if (dropped) pending.changed.notify_all();
  }
}

void SearchIndexWriter::hand_over() {
  if (batch_.empty()) return;
  std::unique_lock lock(pending_->mutex);
  pending_->changed.wait(lock, [this] { return pending_->batches.size() < Pending::kMostWaiting; });
  const auto first_page = static_cast<uint32_t>(pages_ - batch_.size());
  pending_->batches.push_back({first_page, std::move(batch_)});
  batch_.clear();
  pending_->changed.notify_all();
}

void SearchIndexWriter::add_page(std::string_view name, SharedGrams grams) {
  PutVarint(names_, name.size());
  names_ += name;
  if (!pending_) {
    shards_.front()->add(pages_, grams, 0);
    ++pages_;
    return;
  }
  batch_.push_back(std::move(grams));
  ++pages_;
  if (batch_.size() == Pending::kBatchPages) hand_over();
}

Bytes SearchIndexWriter::record(uint64_t bytes_before) {
  if (pending_) {
    hand_over();
    {
      const std::lock_guard lock(pending_->mutex);
      pending_->closed = true;
    }
    pending_->changed.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  } else {
    shards_.front()->finish(pages_);
  }
  struct Place {
    uint32_t gram;
    Shard::Postings* list;
  };
  std::vector<Place> order;
  for (const auto& shard : shards_)
    for (size_t i = 0; i < shard->grams.size(); ++i)
      order.push_back({shard->grams[i], &shard->postings[i]});
  std::sort(order.begin(), order.end(),
            [](const Place& a, const Place& b) { return a.gram < b.gram; });

  // Header, names and a table of room for every gram; the lists follow as they are coded, and the
  // table and header are filled in then.
  const size_t table_begin = kSearchIndexHeaderSize + names_.size();
  const size_t lists_begin = table_begin + order.size() * kSearchIndexEntrySize;
  size_t lists_size = 0;
  for (const Place& place : order) lists_size += place.list->coded.size();
  Bytes content;
  content.reserve(lists_begin + lists_size);
  content.resize(lists_begin);
  content.replace(kSearchIndexHeaderSize, names_.size(), names_);
  Bytes table;
  table.reserve(kSearchIndexEntrySize);
  size_t entry_at = table_begin;
  for (const auto& [gram, postings] : order) {
    Shard::Postings& list = *postings;
    const Bytes bits = std::move(list.coded);
    const unsigned k = list.rice;
    const uint8_t form = list.form;
    table.clear();
    PutLittle(table, gram);
    PutLittle(table, list.count);
    PutLittle(table, static_cast<uint32_t>(content.size() - lists_begin));
    table.push_back(static_cast<char>(k));
    table.push_back(static_cast<char>(form));
    PutLittle(table, Crc(0, bits));
    content.replace(entry_at, kSearchIndexEntrySize, table);
    entry_at += kSearchIndexEntrySize;
    content += bits;
    // Every record of a book inflates within the bound, this one too (ebook-build verify).
    if (content.size() > kMaxRecordContent) return Bytes();
  }

  Bytes header(kSearchIndexMagic);
  PutLittle(header, kSearchIndexVersion);
  PutLittle(header, pages_);
  PutLittle(header, static_cast<uint32_t>(order.size()));
  PutLittle(header, static_cast<uint64_t>(names_.size()));
  PutLittle(header, static_cast<uint64_t>(lists_begin - table_begin));
  PutLittle(header, static_cast<uint64_t>(content.size() - lists_begin));
  PutLittle(header, bytes_before);
  const uint32_t crc =
      Crc(Crc(0, header), std::string_view(content).substr(kSearchIndexHeaderSize,
                                                           lists_begin - kSearchIndexHeaderSize));
  PutLittle(header, crc);
  content.replace(0, kSearchIndexHeaderSize, header);

  Bytes out(kRecordStartMarker);
  out += kSearchIndexRecord;
  out += kNameTerminator;
  out = MarkerFreeStoredStream(std::move(content), out);
  out += kRecordEndMarker;
  out += kSearchIndexRecord;
  return out;
}

namespace {

// The index of the searchable records of `image`, for a record after `bytes_before` bytes of its
// region.
Bytes IndexOfPages(const ArchiveImage& image, uint64_t bytes_before, IndexRoom room) {
  SearchIndexWriter writer;
  RecordWalk walk(image);
  WalkedRecord record;
  Bytes page;
  size_t page_bytes = 0;
  while (walk.next(record)) {
    if (!IsSearchedRecordName(record.name)) continue;
    page.clear();  // an absent record is an empty page, as the search reads it
    if (const std::optional<RecordLocation> where = image.locate(record.name)) {
      image.get_record(*where, record.name, page);
      page_bytes += where->data_end - where->data_begin;
    }
    writer.add_page(record.name, PageGrams(page));
  }
  Bytes index = writer.record(bytes_before);
  if (room == IndexRoom::kWhenWorthItsRoom && !SearchIndexWorthItsRoom(index.size(), page_bytes))
    index.clear();
  return index;
}

// The data of the whole index record `record`.
Bytes IndexData(const Bytes& record) {
  const size_t head = kRecordStartMarker.size() + kSearchIndexRecord.size() + 1;
  const size_t tail = kRecordEndMarker.size() + kSearchIndexRecord.size();
  return record.substr(head, record.size() - head - tail);
}

}  // namespace

Bytes SearchIndexRecordOf(const ArchiveImage& image, IndexRoom room) {
  return IndexOfPages(image, image.region().size(), room);
}

Bytes NoSearchIndexRecord() {
  Bytes out(kRecordStartMarker);
  out += kSearchIndexRecord;
  out += kNameTerminator;
  out = MarkerFreeStoredStream(Bytes(), out);
  out += kRecordEndMarker;
  out += kSearchIndexRecord;
  return out;
}

void AppendRecordsWithSearchIndex(Bytes& archive, std::vector<RawRecord> records, IndexRoom room) {
  const size_t start = archive.size();
  // First with the empty index, which tells where the index will lie; the positions do not change
  // their size with the index's.
  records.push_back({Bytes(kSearchIndexRecord), IndexData(NoSearchIndexRecord())});
  AppendRecordsWithPositions(archive, records);
  const size_t index_at =
      archive.size() - RecordFrameSize(kSearchIndexRecord) - records.back().compressed.size();
  Bytes index;
  {
    const ArchiveImage image(archive);
    index = IndexOfPages(image, index_at - image.region_begin(), room);
  }
  if (index.empty()) return;
  archive.resize(start);
  records.back().compressed = IndexData(index);
  AppendRecordsWithPositions(archive, records);
}

}  // namespace ebook
