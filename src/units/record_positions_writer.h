#pragma once
// Writing the record of a book's record positions (record_positions.h).

#include <cstdint>
#include <string_view>
#include <vector>

#include "byte_text.h"

namespace ebook {

// A zlib stream holding `content` in stored blocks: its size depends on the content's size alone.
Bytes StoredZlibStream(std::string_view content);
size_t StoredZlibStreamSize(size_t content_size);

struct RecordPosition {
  Bytes name;
  uint64_t marker_offset = 0;  // from the positions record's own start marker
  uint64_t data_size = 0;
};

// The size of the positions record's content for records of these names.
size_t RecordPositionsContentSize(const std::vector<std::string_view>& names);
// The positions record's data: the stored stream of the positions, sorted by name; or, when those
// bytes would hold a record marker, of the content that vouches for nothing, of the same size.
Bytes RecordPositionsData(std::vector<RecordPosition> positions);
// The data that vouches for nothing, as large as the positions of `content_size` bytes.
Bytes VoidRecordPositionsData(size_t content_size);
// Whether a book of records named `names` can carry its positions: no name may hold a start
// marker, or make one with the bytes around it, or the positions record's end marker.
bool NamesAllowPositions(const std::vector<std::string_view>& names);

// The bytes a record takes beside its data: markers, name twice, 0xB6.
size_t RecordFrameSize(std::string_view name);

struct RawRecord {
  Bytes name;
  Bytes compressed;
};
// Appends the positions record, then `records` as they are (AppendRawRecord).
void AppendRecordsWithPositions(Bytes& archive, const std::vector<RawRecord>& records);

}  // namespace ebook
