// Arbitrary images: every lookup agrees with the plain search, the walk stays inside the image,
// and a record either inflates or raises the decompression error. Images that carry the positions
// of their records (books made from the input by our writer, then changed at one byte) may hide a
// record or fall back to the search, never give another record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "units/archive_format.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/byte_text.h"
#include "units/errors.h"
#include "units/find_bytes.h"
#include "units/record_positions_writer.h"
#include "units/record_walk.h"

namespace {

using ebook::fuzz::Check;

// Whether `where` is a record stored as `name`: its start marker, name and 0xB6 there, its data
// ending at the first end marker of that name after it (or empty without one).
bool IsRecordOf(const ebook::ArchiveImage& image, std::string_view name,
                const ebook::RecordLocation& where) {
  const ebook::Bytes upper = ebook::UpperAsciiLetters(name);
  const std::string_view bytes = image.bytes();
  const ebook::Bytes head =
      ebook::Bytes(ebook::kRecordStartMarker) + upper + ebook::kNameTerminator;
  if (where.marker_offset < image.region_begin() || where.marker_offset > bytes.size() ||
      bytes.substr(where.marker_offset, head.size()) != head ||
      where.data_begin != where.marker_offset + head.size())
    return false;
  const size_t end =
      ebook::FindBytes(bytes, ebook::Bytes(ebook::kRecordEndMarker) + upper, where.data_begin);
  return where.data_end == (end == std::string_view::npos ? where.data_begin : end);
}

// `exact`: the image is a book as our writer makes it, with no marker but at its records' starts.
void LookUp(const ebook::ArchiveImage& image, std::string_view name, bool exact = false) {
  const bool by_positions = image.positions_in_use();
  const auto indexed = image.locate(name);
  const auto scanned = image.locate_by_scan(name);
  if (by_positions && image.positions_in_use()) {
    // Answered from the positions: the plain search's record, or hidden, or another record of the
    // name (positions that lie about a name that occurs twice), never anything else.
    const bool same = indexed.has_value() == scanned.has_value() &&
                      (!indexed || (indexed->marker_offset == scanned->marker_offset &&
                                    indexed->data_end == scanned->data_end));
    Check(same || !exact);
    Check(same || !indexed || IsRecordOf(image, name, *indexed));
  } else if (image.listed_absent(ebook::UpperAsciiLetters(name))) {
    // A name the book's own list of internal records leaves out is absent, though a record of
    // that name may follow.
    Check(!indexed);
    return;
  } else {
    Check(indexed.has_value() == scanned.has_value());
    if (!indexed) return;
    Check(indexed->marker_offset == scanned->marker_offset);
    Check(indexed->data_end == scanned->data_end);
  }
  if (!indexed) return;
  Check(indexed->data_begin <= indexed->data_end && indexed->data_end <= image.bytes().size());
  ebook::Bytes data;
  try {
    image.get_record(name, data);
  } catch (const ebook::EZDecompressionError&) {
  }
}

void WalkAndLookUp(const ebook::ArchiveImage& image, bool exact) {
  ebook::RecordWalk walk(image);
  ebook::WalkedRecord record;
  int visited = 0;
  while (walk.next(record) && visited < 200) {
    Check(record.marker_offset >= image.region_begin());
    Check(record.name.data() >= image.bytes().data() &&
          record.name.data() + record.name.size() <= image.bytes().data() + image.bytes().size());
    LookUp(image, record.name, exact);
    ++visited;
  }
  for (const char* name : {"XSE1.KUVE", "xtoc.kuve", "1.htm", "", "A", "XPOS.KUVE"})
    LookUp(image, name, exact);
}

// A book of the input's pieces (split at '|': name, data, name, data...), its positions first.
ebook::Bytes BookOf(std::string_view input, size_t& records_made) {
  std::vector<ebook::RawRecord> records;
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at <= input.size() && pieces.size() < 64;) {
    const size_t end = std::min(input.find('|', at), input.size());
    pieces.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    records.push_back({ebook::Bytes(pieces[i]), ebook::Bytes(pieces[i + 1])});
  ebook::Bytes book;
  ebook::AppendRecordsWithPositions(book, records);
  records_made = records.size();
  return book;
}

size_t StartMarkers(std::string_view bytes) {
  size_t count = 0;
  for (size_t at = ebook::FindBytes(bytes, ebook::kRecordStartMarker); at != std::string_view::npos;
       at = ebook::FindBytes(bytes, ebook::kRecordStartMarker, at + 1))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  // Both ways in: as a whole file (its ELF part skipped) and as a bare archive.
  for (const bool whole_file : {true, false}) {
    const ebook::ArchiveImage image =
        whole_file ? ebook::ArchiveImage(file) : ebook::ArchiveImage(file, 0);
    WalkAndLookUp(image, false);
  }
  // The input as the records of a book with its positions: exact while the book holds no marker
  // but its records' own; then with one byte changed (the input's last two bytes say which).
  if (size < 3) return 0;
  const std::string_view input(file.data(), size - 2);
  size_t records = 0;
  ebook::Bytes book = BookOf(input, records);
  {
    const ebook::ArchiveImage image(book, 0);
    WalkAndLookUp(image, StartMarkers(book) == records + 1);
  }
  const size_t at = (static_cast<size_t>(bytes[size - 2]) << 8 | bytes[size - 1]) % book.size();
  book[at] = static_cast<char>(book[at] ^ (bytes[size - 1] | 1));
  const ebook::ArchiveImage changed(book, 0);
  WalkAndLookUp(changed, false);
  return 0;
}
