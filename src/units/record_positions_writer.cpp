/*
 * Writes a book's records behind a leading record that lists where they lie. The list is stored
 * uncompressed, so its size follows from the names alone; AppendRecordsWithPositions can thus work
 * out that size first, then the offsets, and only then fill the list in. When the names or the
 * finished bytes could be mistaken for a marker, a list with count 0 goes out instead, which
 * RecordPositions::Read turns down so that look-ups search.
 */
#include "record_positions_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "archive_format.h"
#include "archive_writer.h"
#include "errors.h"
#include "record_positions.h"

namespace ebook {

namespace {

constexpr size_t kStoredBlock = 65535;

// Twelve hex digits hold 48 bits, so a value of 2^48 or more is refused; a wider field would shift
// everything behind it. The width in the format string has to match kPositionDigits.
void AppendHex(Bytes& out, uint64_t value) {
  if (value >> (4 * kPositionDigits) != 0) throw EbookError("a record lies past 256 TB");
  char digits[kPositionDigits + 1];
  std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(value));
  out.append(digits, kPositionDigits);
}

void AppendFollower(Bytes& out, uint32_t index) {
  char digits[kFollowerDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(index));
  out.append(digits, kFollowerDigits);
}

size_t Occurrences(std::string_view text, std::string_view needle) {
  size_t count = 0;
  // Moves on by one byte, not by the needle's length, so overlapping hits count too.
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

}  // namespace

// Must give the same sum as Extent in record_positions.cpp: Read adds these sizes up from record
// to record and drops the whole list when one does not end where the next begins.
size_t RecordFrameSize(std::string_view name) {
  return kRecordStartMarker.size() + name.size() + 1 + kRecordEndMarker.size() + name.size();
}

// Two header bytes, 5 per block and 4 of Adler-32. For 65536 bytes of content that is two blocks,
// 2 + 65536 + 10 + 4 = 65552. Empty content still counts one block, as the do-while in
// StoredZlibStream writes one.
size_t StoredZlibStreamSize(size_t content_size) {
  const size_t blocks = std::max<size_t>(1, (content_size + kStoredBlock - 1) / kStoredBlock);
  return 2 + content_size + 5 * blocks + 4;
}

Bytes StoredZlibStream(std::string_view content) {
  Bytes out;
  out.reserve(StoredZlibStreamSize(content.size()));
  out += "\x78\x01";
  size_t at = 0;
  do {
    const size_t size = std::min(kStoredBlock, content.size() - at);
    const bool last = at + size == content.size();
    out += static_cast<char>(last ? 1 : 0);
    // A stored deflate block gives its length and then the length's complement, low byte first.
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(~size & 0xFF);
    out += static_cast<char>((~size >> 8) & 0xFF);
    out.append(content.substr(at, size));
    at += size;
  } while (at < content.size());
  uLong check = adler32(0, nullptr, 0);
  for (size_t from = 0; from < content.size(); from += kStoredBlock) {
    const size_t size = std::min(kStoredBlock, content.size() - from);
    check = adler32(check, reinterpret_cast<const Bytef*>(content.data() + from),
                    static_cast<uInt>(size));
  }
  // Unlike the block lengths, zlib's check value goes high byte first.
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>((check >> shift) & 0xFF);
  return out;
}

size_t RecordPositionsContentSize(const std::vector<std::string_view>& names) {
  size_t size = kRecordPositionsMagic.size() + kPositionDigits + 1;
  for (const std::string_view name : names)
    size += 2 * kPositionDigits + kFollowerDigits + name.size() + 1;
  return size;
}

namespace {

// Read ends the record at the first end marker followed by its name, and a search takes any start
// marker for a record, so the stored bytes may hold neither.
bool HoldsMarker(std::string_view data) {
  Bytes positions_end(kRecordEndMarker);
  positions_end += kRecordPositionsRecord;
  return data.find(kRecordStartMarker) != std::string_view::npos ||
         data.find(positions_end) != std::string_view::npos;
}

Bytes Header(size_t count) {
  Bytes out(kRecordPositionsMagic);
  AppendHex(out, count);
  out += '\n';
  return out;
}

}  // namespace

Bytes VoidRecordPositionsData(size_t content_size) {
  const Bytes header = Header(0);
  // The padding byte only moves the check value, should it spell a marker.
  for (const char pad : {'\0', ' ', '\n'}) {
    Bytes content = header;
    // Padded to the size of the list it replaces, so the record takes the same room either way.
    content.resize(std::max(content_size, header.size()), pad);
    Bytes data = StoredZlibStream(content);
    if (!HoldsMarker(data)) return data;
  }
  throw EbookError("the record positions cannot be stored without a record marker");
}

Bytes RecordPositionsData(std::vector<RecordPosition> positions) {
  if (positions.size() >= kNoFollower) throw EbookError("too many records to list their positions");
  std::sort(positions.begin(), positions.end(),
            [](const RecordPosition& a, const RecordPosition& b) { return a.name < b.name; });
  // Each entry names the one that follows it in the book.
  std::vector<uint32_t> by_place(positions.size());
  for (size_t i = 0; i < by_place.size(); ++i) by_place[i] = static_cast<uint32_t>(i);
  std::sort(by_place.begin(), by_place.end(), [&positions](uint32_t a, uint32_t b) {
    return positions[a].marker_offset < positions[b].marker_offset;
  });
  std::vector<uint32_t> follower(positions.size(), kNoFollower);
  // Indices are places in name order. Offsets 300, 100, 0 in that order give by_place 2, 1, 0, so
  // entry 2 is followed by 1, 1 by 0, and 0 keeps kNoFollower.
  for (size_t i = 0; i + 1 < by_place.size(); ++i) follower[by_place[i]] = by_place[i + 1];
  Bytes content = Header(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const RecordPosition& position = positions[i];
    AppendHex(content, position.marker_offset);
    AppendHex(content, position.data_size);
    AppendFollower(content, follower[i]);
    content += position.name;
    content += kNameTerminator;
  }
  Bytes data = StoredZlibStream(content);
  if (!HoldsMarker(data)) return data;
  return VoidRecordPositionsData(content.size());
}

bool NamesAllowPositions(const std::vector<std::string_view>& names) {
  Bytes positions_end(kRecordEndMarker);
  positions_end += kRecordPositionsRecord;
  std::string_view previous;
  for (const std::string_view name : names) {
    if (name.find(kNameTerminator) != std::string_view::npos) return false;
    if (name.find(positions_end) != std::string_view::npos) return false;
    // The previous record's end and this one's start: one marker, the real one.
    Bytes seam(kRecordEndMarker);
    // Names come in book order, since a start marker could also form across the join of two
    // neighbours.
    seam += previous;
    seam += kRecordStartMarker;
    seam += name;
    seam += kNameTerminator;
    seam += kRecordEndMarker;
    seam += name;
    if (Occurrences(seam, kRecordStartMarker) != 1) return false;
    previous = name;
  }
  return true;
}

void AppendRecordsWithPositions(Bytes& archive, const std::vector<RawRecord>& records) {
  std::vector<std::string_view> names{kRecordPositionsRecord};
  for (const RawRecord& record : records) names.push_back(record.name);
  const size_t content_size = RecordPositionsContentSize(names);
  if (!NamesAllowPositions(names)) {
    AppendRawRecord(archive, kRecordPositionsRecord, VoidRecordPositionsData(content_size));
  } else {
    const size_t own_size = StoredZlibStreamSize(content_size);
    // Offsets count from this record's own marker, so bytes already in the archive do not matter.
    std::vector<RecordPosition> positions{{Bytes(kRecordPositionsRecord), 0, own_size}};
    uint64_t next = RecordFrameSize(kRecordPositionsRecord) + own_size;
    for (const RawRecord& record : records) {
      positions.push_back({record.name, next, record.compressed.size()});
      next += RecordFrameSize(record.name) + record.compressed.size();
    }
    AppendRawRecord(archive, kRecordPositionsRecord, RecordPositionsData(std::move(positions)));
  }
  for (const RawRecord& record : records) AppendRawRecord(archive, record.name, record.compressed);
}

}  // namespace ebook
