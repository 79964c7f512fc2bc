#include "search_index_writer.h"

#include <zlib.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "archive_format.h"
#include "archive_writer.h"
#include "byte_text.h"
#include "find_bytes.h"
#include "record_walk.h"
#include "rice_code.h"
#include "search_index_format.h"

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

uint64_t TakeVarint(std::string_view bytes, size_t& at) {
  uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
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

Bytes StoredStream(const Bytes& content, const std::set<size_t>& splits,
                   std::vector<PlacedBlock>& blocks) {
  Bytes stream("\x78\x01", 2);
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
  return stream;
}

}  // namespace

std::vector<uint32_t> PageGrams(std::string_view page) {
  std::vector<bool> singles(256), pairs(65536);
  std::vector<uint32_t> grams;
  grams.reserve(page.size() + 256);
  uint32_t window = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    const auto byte = static_cast<unsigned char>(LowerAscii(page[i]));
    window = ((window << 8) | byte) & 0xFFFFFF;
    singles[byte] = true;
    if (i >= 1) pairs[window & 0xFFFF] = true;
    if (i >= 2) grams.push_back((3u << 24) | window);
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  std::vector<uint32_t> shorter;
  for (uint32_t b = 0; b < 256; ++b)
    if (singles[b]) shorter.push_back((1u << 24) | b);
  for (uint32_t b = 0; b < 65536; ++b)
    if (pairs[b]) shorter.push_back((2u << 24) | b);
  grams.insert(grams.begin(), shorter.begin(), shorter.end());
  return grams;
}

Bytes MarkerFreeStoredStream(Bytes content) {
  std::set<size_t> splits;
  std::vector<PlacedBlock> blocks;
  // A marker that turns up is broken by a block header put inside it; one that a header or the
  // checksum makes with its neighbours is moved by a byte of padding at the content's end.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const Bytes stream = StoredStream(content, splits, blocks);
    bool clean = true;
    for (const std::string_view marker : {kRecordStartMarker, kRecordEndMarker}) {
      for (size_t hit = FindBytes(stream, marker); hit != std::string_view::npos;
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

void SearchIndexWriter::add_page(std::string_view name, const std::vector<uint32_t>& grams) {
  PutVarint(names_, name.size());
  names_ += name;
  for (const uint32_t gram : grams) {
    Postings& list = postings_[gram];
    PutVarint(list.gaps, pages_ - list.next);
    list.next = pages_ + 1;
    ++list.count;
  }
  ++pages_;
}

Bytes SearchIndexWriter::record(uint64_t bytes_before) const {
  std::vector<uint32_t> grams;
  grams.reserve(postings_.size());
  for (const auto& [gram, list] : postings_) grams.push_back(gram);
  std::sort(grams.begin(), grams.end());

  Bytes table;
  Bytes lists;
  std::vector<uint32_t> pages;
  std::vector<uint32_t> others;
  for (const uint32_t gram : grams) {
    const Postings& list = postings_.at(gram);
    pages.clear();
    for (size_t at = 0, next = 0; at < list.gaps.size();) {
      const uint64_t page = next + TakeVarint(list.gaps, at);
      pages.push_back(static_cast<uint32_t>(page));
      next = page + 1;
    }
    uint8_t form = kListOfPagesWith;
    const std::vector<uint32_t>* coded = &pages;
    // A gram on most pages is cheaper as the list of the pages without it.
    if (uint64_t{list.count} * 2 > pages_) {
      others.clear();
      size_t at = 0;
      for (uint32_t page = 0; page < pages_; ++page) {
        if (at < pages.size() && pages[at] == page) {
          ++at;
        } else {
          others.push_back(page);
        }
      }
      form = kListOfPagesWithout;
      coded = &others;
    }
    const unsigned k = BestRiceParameter(*coded);
    const Bytes bits = RiceEncode(*coded, k);
    PutLittle(table, gram);
    PutLittle(table, list.count);
    PutLittle(table, static_cast<uint64_t>(lists.size()));
    PutLittle(table, static_cast<uint32_t>(bits.size()));
    table.push_back(static_cast<char>(k));
    table.push_back(static_cast<char>(form));
    PutLittle(table, Crc(0, bits));
    lists += bits;
  }

  Bytes content(kSearchIndexMagic);
  PutLittle(content, kSearchIndexVersion);
  PutLittle(content, pages_);
  PutLittle(content, static_cast<uint32_t>(grams.size()));
  PutLittle(content, static_cast<uint64_t>(names_.size()));
  PutLittle(content, static_cast<uint64_t>(table.size()));
  PutLittle(content, static_cast<uint64_t>(lists.size()));
  PutLittle(content, bytes_before);
  uint32_t crc = Crc(0, content);
  crc = Crc(crc, names_);
  crc = Crc(crc, table);
  PutLittle(content, crc);
  content += names_;
  content += table;
  content += lists;

  Bytes out;
  AppendRawRecord(out, kSearchIndexRecord, MarkerFreeStoredStream(std::move(content)));
  return out;
}

Bytes SearchIndexRecordOf(const ArchiveImage& image) {
  SearchIndexWriter writer;
  RecordWalk walk(image);
  WalkedRecord record;
  Bytes page;
  while (walk.next(record)) {
    if (!IsSearchedRecordName(record.name)) continue;
    page.clear();  // an absent record is an empty page, as the search reads it
    image.get_record(record.name, page);
    writer.add_page(record.name, PageGrams(page));
  }
  return writer.record(image.region().size());
}

}  // namespace ebook
