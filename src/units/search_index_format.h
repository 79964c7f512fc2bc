#pragma once
// The search index record: which pages hold which short byte strings. The builder writes it as the
// book's last record; the viewer reads it in place from the book's bytes.
//
// The record's data is a zlib stream of stored blocks only, so that its content lies in the book
// as it is, broken only by the blocks' five-byte headers. The content (all numbers little-endian):
//   header      magic "EBSX", version, page count, gram count, the sizes of the sections below, the
//               region bytes before this record, and a CRC-32 of the header, names and gram table
//   names       for each indexed page in walk order: its name's length (varint) and the name
//   gram table  gram count entries sorted by gram: gram, page count, offset of its page list, the
//               list's Rice parameter and form, and a CRC-32 of the list
//   page lists  each an ascending list of page numbers as Rice-coded gaps, or, for a gram held by
//               more than half the pages, the list of the pages without it
// A gram is 1, 2 or 3 bytes of a page with A-Z lowered; every gram of each length is indexed, so
// any search text is answered by the lists of its grams.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "byte_text.h"

namespace ebook {

// The records the search of all pages reads: names ending exactly in ".HTM", ".HTML" or ".TXT".
inline bool IsSearchedRecordName(std::string_view name) {
  const std::string_view extension = RecordExtension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".TXT";
}

inline constexpr std::string_view kSearchIndexRecord{"XSIX.KUVE"};

inline constexpr std::string_view kSearchIndexMagic{"EBSX"};
inline constexpr uint32_t kSearchIndexVersion = 1;

// magic, version, pages, grams, names size, table size, lists size, bytes before, CRC
inline constexpr size_t kSearchIndexHeaderSize = 4 + 4 + 4 + 4 + 8 + 8 + 8 + 8 + 4;
// gram, pages, list offset, Rice parameter, form, CRC; a list ends where the next one starts (the
// last where the lists end).
inline constexpr size_t kSearchIndexEntrySize = 4 + 4 + 4 + 1 + 1 + 4;
inline constexpr size_t kEntryListOffsetAt = 8;

inline constexpr uint8_t kListOfPagesWith = 0;
inline constexpr uint8_t kListOfPagesWithout = 1;

// The largest gram the index holds.
inline constexpr size_t kLongestGram = 3;

// The key of 1 to 3 bytes: their count above the bytes, so that grams of different lengths differ.
inline uint32_t GramKey(std::string_view gram) {
  uint32_t key = static_cast<uint32_t>(gram.size()) << 24;
  for (size_t i = 0; i < gram.size(); ++i)
    key |= uint32_t{static_cast<unsigned char>(gram[i])} << (8 * (gram.size() - 1 - i));
  return key;
}

}  // namespace ebook
