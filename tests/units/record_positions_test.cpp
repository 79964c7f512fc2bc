// The positions of all records written first: look-ups answered from them agree with the plain
// search, and a book whose positions are missing, damaged or wrong is searched as before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "units/archive_format.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/record_positions.h"
#include "units/record_positions_writer.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

std::vector<RawRecord> SmallBook() {
  std::vector<RawRecord> records;
  for (const char* name : {"XSE1.KUVE", "A.HTM", "B.HTM", "PICTURES/X.PNG", "Z.HTM"}) {
    records.push_back({name, DeflateZlibStream(std::string("content of ") + name)});
  }
  return records;
}

// The positions as the writer makes them, relative to the positions record's own marker.
std::vector<RecordPosition> TruePositions(const std::vector<RawRecord>& records) {
  std::vector<std::string_view> names{kRecordPositionsRecord};
  for (const RawRecord& record : records) names.push_back(record.name);
  const size_t own = StoredZlibStreamSize(RecordPositionsContentSize(names));
  std::vector<RecordPosition> positions{{Bytes(kRecordPositionsRecord), 0, own}};
  uint64_t next = RecordFrameSize(kRecordPositionsRecord) + own;
  for (const RawRecord& record : records) {
    positions.push_back({record.name, next, record.compressed.size()});
    next += RecordFrameSize(record.name) + record.compressed.size();
  }
  return positions;
}

// The content in the order given, for positions that lie about their order too; each entry's
// follower is the entry of the next place they give.
Bytes Content(const std::vector<RecordPosition>& positions) {
  std::vector<size_t> by_place(positions.size());
  for (size_t i = 0; i < by_place.size(); ++i) by_place[i] = i;
  std::stable_sort(by_place.begin(), by_place.end(), [&](size_t a, size_t b) {
    return positions[a].marker_offset < positions[b].marker_offset;
  });
  std::vector<unsigned> follower(positions.size(), kNoFollower);
  for (size_t i = 0; i + 1 < by_place.size(); ++i)
    follower[by_place[i]] = static_cast<unsigned>(by_place[i + 1]);
  char count[16];
  std::snprintf(count, sizeof count, "%012zx\n", positions.size());
  Bytes out = Bytes(kRecordPositionsMagic) + count;
  for (size_t i = 0; i < positions.size(); ++i) {
    const RecordPosition& p = positions[i];
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%012llx%012llx%08x",
                  static_cast<unsigned long long>(p.marker_offset),
                  static_cast<unsigned long long>(p.data_size), follower[i]);
    out += numbers + p.name + kNameTerminator;
  }
  return out;
}

using Edit = std::function<void(std::vector<RecordPosition>&)>;

// The book with its positions sorted by name and then changed by `edit` (sizes kept, so that the
// records stay where the true positions put them).
Bytes BookWith(const std::vector<RawRecord>& records, const Edit& edit) {
  std::vector<RecordPosition> positions = TruePositions(records);
  std::sort(positions.begin(), positions.end(),
            [](const RecordPosition& a, const RecordPosition& b) { return a.name < b.name; });
  edit(positions);
  Bytes book;
  AppendRawRecord(book, kRecordPositionsRecord, StoredZlibStream(Content(positions)));
  for (const RawRecord& record : records) AppendRawRecord(book, record.name, record.compressed);
  return book;
}

RecordPosition& Named(std::vector<RecordPosition>& positions, std::string_view name) {
  for (RecordPosition& p : positions)
    if (p.name == name) return p;
  throw std::logic_error("no such position");
}

Bytes Written(const std::vector<RawRecord>& records) {
  Bytes book;
  AppendRecordsWithPositions(book, records);
  return book;
}

struct PositionsCase {
  const char* what;
  std::function<Bytes()> book;
  bool in_use;  // after every name of the book and a few more are looked up
};

void PrintTo(const PositionsCase& c, std::ostream* os) {
  *os << c.what;
}

const PositionsCase kCases[] = {
    {"as written", [] { return Written(SmallBook()); }, true},
    {"absent",
     [] {
       Bytes book;
       for (const RawRecord& r : SmallBook()) AppendRawRecord(book, r.name, r.compressed);
       return book;
     },
     false},
    {"damaged: not a zlib stream",
     [] {
       Bytes book = Written(SmallBook());
       book[kRecordStartMarker.size() + kRecordPositionsRecord.size() + 3] ^= 0x55;
       return book;
     },
     false},
    {"damaged: a digit that is not one",
     [] {
       Bytes book = Written(SmallBook());
       const size_t digit = book.find(kRecordPositionsMagic) + kRecordPositionsMagic.size() +
                            kPositionDigits + 1 + 3;
       book[digit] = 'g';  // the stored stream's check no longer holds either
       return book;
     },
     false},
    {"damaged: a digit that is not one, the stream whole",
     [] {
       std::vector<RecordPosition> positions = TruePositions(SmallBook());
       std::sort(positions.begin(), positions.end(),
                 [](const auto& a, const auto& b) { return a.name < b.name; });
       Bytes content = Content(positions);
       content[kRecordPositionsMagic.size() + kPositionDigits + 1 + 3] = 'G';
       Bytes book;
       AppendRawRecord(book, kRecordPositionsRecord, StoredZlibStream(content));
       for (const RawRecord& r : SmallBook()) AppendRawRecord(book, r.name, r.compressed);
       return book;
     },
     false},
    {"lying position: two records' places swapped",
     [] {
       return BookWith(SmallBook(), [](auto& p) {
         std::swap(Named(p, "A.HTM").marker_offset, Named(p, "B.HTM").marker_offset);
         std::swap(Named(p, "A.HTM").data_size, Named(p, "B.HTM").data_size);
       });
     },
     false},
    {"lying size, the next record moved to match",
     [] {
       return BookWith(SmallBook(), [](auto& p) {
         Named(p, "A.HTM").data_size -= 2;
         Named(p, "B.HTM").marker_offset -= 2;
         Named(p, "B.HTM").data_size += 2;
       });
     },
     false},
    {"unsorted", [] { return BookWith(SmallBook(), [](auto& p) { std::swap(p[0], p[1]); }); },
     false},
    {"two records at one place, one place listed by none",
     [] {
       return BookWith(SmallBook(), [](auto& p) {
         Named(p, "A.HTM").marker_offset = Named(p, "B.HTM").marker_offset;
         Named(p, "A.HTM").data_size = Named(p, "B.HTM").data_size;
       });
     },
     false},
    {"a gap between records",
     [] { return BookWith(SmallBook(), [](auto& p) { Named(p, "B.HTM").marker_offset += 1; }); },
     false},
    {"past the book's end",
     [] { return BookWith(SmallBook(), [](auto& p) { Named(p, "Z.HTM").data_size += 1000; }); },
     false},
    {"truncated: fewer entries than counted",
     [] {
       Bytes book;
       Bytes content = Content(TruePositions(SmallBook()));
       content.resize(content.size() - 3);
       AppendRawRecord(book, kRecordPositionsRecord, StoredZlibStream(content));
       for (const RawRecord& r : SmallBook()) AppendRawRecord(book, r.name, r.compressed);
       return book;
     },
     false},
    {"truncated: the book cut after its positions",
     [] {
       const Bytes book = Written(SmallBook());
       return book.substr(0, book.size() - 40);
     },
     false},
    {"a record appended after the book was made",
     [] {
       Bytes book = Written(SmallBook());
       AppendRecord(book, "NEW.HTM", "appended");
       return book;
     },
     false},
    {"a record before the positions",
     [] {
       Bytes book;
       AppendRecord(book, "EARLY.HTM", "first");
       return book + Written(SmallBook());
     },
     false},
    {"a name twice: the first is the plain search's",
     [] {
       std::vector<RawRecord> records = SmallBook();
       records.push_back({"A.HTM", DeflateZlibStream("the second A")});
       return Written(records);
     },
     false},
    {"a name that holds a start marker: the writer vouches for nothing",
     [] {
       std::vector<RawRecord> records = SmallBook();
       records.push_back({"ODD#1!#NAME.HTM", DeflateZlibStream("odd")});
       return Written(records);
     },
     false},
    {"too large: content past the bound",
     [] {
       Bytes book;
       Bytes content = Content(TruePositions(SmallBook()));
       content.resize(kMaxRecordPositionsContent + 1, '\0');
       AppendRawRecord(book, kRecordPositionsRecord, DeflateZlibStream(content, 9));
       for (const RawRecord& r : SmallBook()) AppendRawRecord(book, r.name, r.compressed);
       return book;
     },
     false},
    {"a count past what the content holds",
     [] {
       Bytes book;
       Bytes content = Content(TruePositions(SmallBook()));
       content.replace(kRecordPositionsMagic.size(), kPositionDigits, "00000000ffff");
       AppendRawRecord(book, kRecordPositionsRecord, StoredZlibStream(content));
       for (const RawRecord& r : SmallBook()) AppendRawRecord(book, r.name, r.compressed);
       return book;
     },
     false},
};

class Positions : public testing::TestWithParam<PositionsCase> {};

TEST_P(Positions, LookUpsAgreeWithThePlainSearchOrTheBookIsSearched) {
  const Bytes book = GetParam().book();
  const ArchiveImage image(book, 0);
  std::vector<std::string> names{"XPOS.KUVE",       "xse1.kuve", "A.HTM",   "b.htm",
                                 "PICTURES/X.PNG",  "Z.HTM",     "NEW.HTM", "EARLY.HTM",
                                 "ODD#1!#NAME.HTM", "NONE.HTM",  "A.HT",    "",
                                 "XTOC.KUVE"};
  for (const std::string& name : names) {
    const auto found = image.locate(name);
    const auto scanned = image.locate_by_scan(name);
    ASSERT_EQ(found.has_value(), scanned.has_value()) << name;
    if (!found) continue;
    EXPECT_EQ(found->marker_offset, scanned->marker_offset) << name;
    EXPECT_EQ(found->data_begin, scanned->data_begin) << name;
    EXPECT_EQ(found->data_end, scanned->data_end) << name;
  }
  EXPECT_EQ(image.positions_in_use(), GetParam().in_use);
  if (GetParam().in_use) {
    EXPECT_EQ(image.index_waits(), 0u) << "nothing searched the book";
    EXPECT_FALSE(image.index_ready());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Positions, testing::ValuesIn(kCases));

TEST(Positions, ANameTheyLieAboutIsHiddenNeverAnotherRecord) {
  // "A.HTM" listed as "A.HTX": a look-up of A.HTM finds nothing (the positions are trusted for
  // absence, as a list of names is); one of A.HTX finds A.HTM's bytes, so the book is searched.
  const Bytes book = BookWith(SmallBook(), [](auto& p) { Named(p, "A.HTM").name = "A.HTX"; });
  const ArchiveImage image(book, 0);
  EXPECT_FALSE(image.locate("A.HTM").has_value());
  EXPECT_TRUE(image.positions_in_use());
  EXPECT_FALSE(image.locate("A.HTX").has_value());
  EXPECT_FALSE(image.positions_in_use());
  EXPECT_EQ(image.locate("A.HTM")->marker_offset, image.locate_by_scan("A.HTM")->marker_offset);
}

TEST(Positions, ABookOfManyRecordsIsAnsweredWithoutAnIndex) {
  std::vector<RawRecord> records;
  for (int i = 0; i < 20000; ++i) {
    records.push_back({"PAGES/" + std::to_string(i * 7919 % 20000) + ".HTM",
                       DeflateZlibStream("page " + std::to_string(i))});
  }
  Bytes book = "a program before the archive";
  const size_t region_begin = book.size();
  AppendRecordsWithPositions(book, records);
  const ArchiveImage image(book, region_begin);
  image.index_in_background();
  for (int i = 0; i < 20000; i += 37) {
    const std::string name = "pages/" + std::to_string(i) + ".htm";
    const auto found = image.locate(name);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(found->marker_offset, image.locate_by_scan(name)->marker_offset) << name;
    Bytes content;
    image.get_record(name, content);
    EXPECT_TRUE(content.starts_with("page ")) << name;
  }
  EXPECT_FALSE(image.locate("PAGES/20000.HTM").has_value());
  EXPECT_TRUE(image.positions_in_use());
  EXPECT_EQ(image.index_waits(), 0u);
  EXPECT_FALSE(image.index_ready()) << "no index was built, in the background or otherwise";
}

TEST(Positions, ADisagreementStartsTheIndexForTheWholeBook) {
  const Bytes book = BookWith(SmallBook(), [](auto& p) {
    std::swap(Named(p, "A.HTM").marker_offset, Named(p, "B.HTM").marker_offset);
    std::swap(Named(p, "A.HTM").data_size, Named(p, "B.HTM").data_size);
  });
  const ArchiveImage image(book, 0);
  image.index_in_background();
  EXPECT_TRUE(image.positions_in_use()) << "they pass every check of their own";
  EXPECT_FALSE(image.index_ready());
  EXPECT_EQ(image.locate("A.HTM")->marker_offset, image.locate_by_scan("A.HTM")->marker_offset);
  EXPECT_FALSE(image.positions_in_use());
  // Z.HTM's place is true, but after one disagreement no position is taken.
  EXPECT_EQ(image.locate("Z.HTM")->marker_offset, image.locate_by_scan("Z.HTM")->marker_offset);
  EXPECT_FALSE(image.locate("NONE.HTM").has_value());
}

TEST(StoredZlibStream, InflatesToItsContentAtEveryBlockEdge) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65534}, size_t{65535}, size_t{65536},
                            size_t{3 * 65535}, size_t{200001}}) {
    Bytes content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 % 251);
    const Bytes stream = StoredZlibStream(content);
    EXPECT_EQ(stream.size(), StoredZlibStreamSize(size)) << size;
    EXPECT_EQ(InflateZlibStream(stream), content) << size;
  }
}

}  // namespace
}  // namespace ebook
