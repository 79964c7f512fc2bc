#pragma once
// The positions of a book's records, written by the builder as its first record, so that a look-up
// needs no search of the book. The record's content (a zlib stream of stored blocks, so that its
// size is known before the positions are):
//   "POSITIONS 1\n" count (12 hex digits) "\n"
//   count entries, sorted by name (bytes compared unsigned, as stored):
//     marker offset (12 hex digits, from this record's own start marker), data size (12 hex
//     digits), the entry of the record that follows it in the book (8 hex digits, its place in
//     this order; ffffffff for the last), name, 0xB6
// The chain of following records lets a reader check that the records follow one another with
// nothing between them without sorting them by place.
// A count of 0 says the writer could not vouch for the positions (a name that holds a marker).
// A reader trusts the positions only when every check below holds; otherwise it searches.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "byte_text.h"

namespace ebook {

inline constexpr std::string_view kRecordPositionsRecord{"XPOS.KUVE"};
inline constexpr std::string_view kRecordPositionsMagic{"POSITIONS 1\n"};
inline constexpr size_t kPositionDigits = 12;
inline constexpr size_t kFollowerDigits = 8;
inline constexpr uint32_t kNoFollower = 0xFFFFFFFF;
// Bounds on what a reader takes: a book of a million records fits, a hostile one costs no more.
inline constexpr size_t kMaxRecordPositionsContent = size_t{64} << 20;

// Where a listed record lies, as offsets in the archive region.
struct ListedRecord {
  size_t marker_offset = 0;
  size_t data_begin = 0;
  size_t data_end = 0;  // the end marker's first byte
};

class RecordPositions {
 public:
  // The positions of `region`, or none when the region's first record is not the positions
  // record, or the record cannot be read, is damaged, too large, unsorted, or does not account for
  // every byte from its own marker to the region's end, record after record.
  static std::optional<RecordPositions> Read(std::string_view region);

  // Where the record stored as exactly `name` lies by the positions; none when they list no such
  // name. The bytes there are not looked at: see Matches.
  std::optional<ListedRecord> find(std::string_view name) const;
  // Whether `region` holds the start marker, `name`, 0xB6 at the listed marker and the end marker
  // and `name` at the listed end.
  static bool Matches(std::string_view region, const ListedRecord& where, std::string_view name);

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view name;  // into content_
    uint64_t marker_offset;
    uint64_t data_size;
    uint32_t follower;
  };
  RecordPositions() = default;

  Bytes content_;
  std::vector<Entry> entries_;
  size_t base_ = 0;  // the positions record's own marker, in the region
};

}  // namespace ebook
