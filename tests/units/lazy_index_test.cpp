// The index built in pieces on several threads, and in the background while look-ups go on: every
// answer stays the plain search's, the first record of the name in image order.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "units/archive_format.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/find_bytes.h"
#include "units/marker_scan.h"

namespace ebook {
namespace {

std::vector<size_t> MarkersOneByOne(std::string_view region) {
  std::vector<size_t> markers;
  for (size_t at = FindBytes(region, kRecordStartMarker); at != std::string_view::npos;
       at = FindBytes(region, kRecordStartMarker, at + 1))
    markers.push_back(at);
  return markers;
}

TEST(FindStartMarkers, PiecesOnThreadsGiveTheSearchFromTheStart) {
  std::mt19937 random(99);
  // Markers at every place against the pieces' edges, overlapping ("#1!#1!#") and at the end.
  const std::vector<std::string> bits = {"#1!#", "#1!#1!#", "#1!", "!#", "#", "\xB6", "abc"};
  for (int round = 0; round < 200; ++round) {
    Bytes region;
    const size_t count = random() % 120;
    for (size_t i = 0; i < count; ++i) region += bits[random() % bits.size()];
    MarkerScanOptions options;
    options.piece_bytes = 64 + random() % 64;
    options.threads = 1 + random() % 4;
    std::atomic<size_t> passed_bytes{0};
    options.piece_done = [&](size_t, size_t size) { passed_bytes += size; };
    const auto found = FindStartMarkers(region, 1000, options);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, MarkersOneByOne(region)) << "round " << round;
    EXPECT_EQ(passed_bytes.load(), region.size());
  }
}

TEST(FindStartMarkers, StopsPastTheBoundOrWhenAsked) {
  Bytes flood;
  for (int i = 0; i < 5000; ++i) flood += "#1!#";
  MarkerScanOptions options;
  options.piece_bytes = 512;
  options.threads = 3;
  EXPECT_FALSE(FindStartMarkers(flood, 4999, options).has_value());
  EXPECT_EQ(FindStartMarkers(flood, 5000, options)->size(), 5000u);
  const std::atomic<bool> stop{true};
  options.stop = &stop;
  EXPECT_FALSE(FindStartMarkers(flood, 5000, options).has_value());
}

// A book of about 12 MB: the records a start needs first, then pages whose data deflate cannot
// shrink, names given twice (the first counts), names that begin other names, and a marker-shaped
// text inside one page's data.
Bytes LargeBook() {
  std::mt19937 random(5);
  Bytes book;
  AppendRecord(book, "XSE1.KUVE", "[cSettings]");
  AppendRecord(book, "XTOC.KUVE", "toc");
  for (int i = 0; i < 600; ++i) {
    Bytes data(20000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    if (i == 300) data += "#1!#FAKE.HTM\xB6";
    const std::string name = "P" + std::to_string(i) + (i % 50 == 0 ? ".HTML" : ".HTM");
    AppendRawRecord(book, name, data);
    if (i % 100 == 0) AppendRawRecord(book, "TWICE.HTM", data.substr(0, 100));
  }
  AppendRecord(book, "STYLE.CSS", "css");
  return book;
}

const std::vector<std::string> kNames = {
    "xse1.kuve", "xtoc.kuve", "p0.htm",    "P0.HTML", "p1.htm",   "p599.htm", "twice.htm",
    "fake.htm",  "style.css", "xsei.kuve", "b1.kuve", "p600.htm", "P",        ""};

void ExpectPlainAnswers(const ArchiveImage& image) {
  for (const std::string& name : kNames) {
    const auto answer = image.locate(name);
    const auto plain = image.locate_by_scan(name);
    ASSERT_EQ(answer.has_value(), plain.has_value()) << name;
    if (answer) {
      EXPECT_EQ(answer->marker_offset, plain->marker_offset) << name;
      EXPECT_EQ(answer->data_end, plain->data_end) << name;
    }
  }
}

TEST(BackgroundIndex, LookupsDuringAndAfterTheBuildGiveThePlainAnswers) {
  const ArchiveImage image(LargeBook(), 0);
  image.index_in_background();
  // Before the index is there the start's records come from the early search.
  Bytes settings;
  image.get_record("XSE1.KUVE", settings);
  EXPECT_EQ(settings, "[cSettings]");
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back([&image] { ExpectPlainAnswers(image); });
  for (std::thread& reader : readers) reader.join();
  EXPECT_TRUE(image.index_ready());
  ExpectPlainAnswers(image);
}

TEST(BackgroundIndex, AnImageMayGoOrMoveWhileItsIndexIsBuilt) {
  for (int i = 0; i < 3; ++i) {
    ArchiveImage image(LargeBook(), 0);
    image.index_in_background();
    if (i == 0) continue;  // destroyed at once: the build stops and is joined
    ArchiveImage moved(std::move(image));
    ExpectPlainAnswers(moved);
    image = ArchiveImage("#1!#A\xB6", 0);  // the moved-from image takes a new one
    EXPECT_TRUE(image.locate("a").has_value());
  }
}

// Internal records the list at the front leaves out are absent at once: no index is built for them.
// The list can only ever make an internal look-up say "absent"; one it cannot trust is ignored.
struct InternalListCase {
  const char* what;
  Bytes list_record;  // the whole raw list record, or empty for none
  bool list_past_front;
  // The answers expected for B1.KUVE (stored past the front) and XTOC.KUVE (stored at the front).
  bool b1_found;
  bool toc_found;
  bool index_built;  // by the look-up of B1.KUVE
};

Bytes ListRecord(std::string_view content) {
  Bytes raw;
  AppendRecord(raw, kInternalRecordsRecord, content);
  return raw;
}

Bytes BookWithList(const InternalListCase& c) {
  Bytes book;
  if (!c.list_past_front) book += c.list_record;
  AppendRecord(book, "XSE1.KUVE", "[cSettings]");
  AppendRecord(book, "XTOC.KUVE", "toc");
  Bytes filler(5 << 20, 'x');
  AppendRawRecord(book, "FILLER.PNG", filler);
  if (c.list_past_front) book += c.list_record;
  AppendRecord(book, "B1.KUVE", "late button");
  AppendRecord(book, "PAGE.HTM", "page");
  return book;
}

TEST(InternalList, DecidesAbsentInternalRecordsFromTheFront) {
  Bytes huge_content;
  for (int i = 0; i < 10000; ++i) huge_content += "XSE1.KUVE\n";
  Bytes no_end = ListRecord("XSE1.KUVE\n");
  no_end.resize(no_end.find(kRecordEndMarker));
  Bytes damaged;
  AppendRawRecord(damaged, kInternalRecordsRecord, "not a zlib stream");
  const std::vector<InternalListCase> cases = {
      {"no list: the whole book is searched", "", false, true, true, true},
      {"B1 left out", ListRecord("XSE1.KUVE\nXTOC.KUVE\n"), false, false, true, false},
      {"names in any case, last line unended", ListRecord("xse1.kuve\nb1.kuve"), false, true, false,
       true},
      {"listed B1 is still searched for", ListRecord("B1.KUVE\nXTOC.KUVE\n"), false, true, true,
       true},
      {"empty list: every internal record absent", ListRecord(""), false, false, false, false},
      {"a list past the front is not trusted", ListRecord("XSE1.KUVE\n"), true, true, true, true},
      {"a damaged list is ignored", damaged, false, true, true, true},
      {"a list without its end is ignored", no_end, false, true, true, true},
      {"a list too large is ignored", ListRecord(huge_content), false, true, true, true},
  };
  for (const InternalListCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ArchiveImage image(BookWithList(c), 0);
    EXPECT_EQ(image.locate("b1.kuve").has_value(), c.b1_found);
    EXPECT_EQ(image.index_ready(), c.index_built);
    EXPECT_EQ(image.locate("XTOC.KUVE").has_value(), c.toc_found);
    // Pages and the list itself are found as ever.
    EXPECT_TRUE(image.locate("PAGE.HTM").has_value());
    EXPECT_FALSE(image.locate("NONE.HTM").has_value());
    if (!c.list_record.empty()) {
      EXPECT_TRUE(image.locate(kInternalRecordsRecord).has_value());
    }
  }
}

TEST(InternalList, BackgroundStartAnswersAbsentBeforeTheIndex) {
  Bytes book = ListRecord("XSE1.KUVE\n");
  book += LargeBook();
  const ArchiveImage image(std::move(book), 0);
  image.index_in_background();
  for (const char* name : {"LOGO.KUVE", "B1.KUVE", "B10.KUVE", "XTOC.KUVE", "XSEI.KUVE"})
    EXPECT_FALSE(image.locate(name).has_value()) << name;
  Bytes settings;
  image.get_record("XSE1.KUVE", settings);
  EXPECT_EQ(settings, "[cSettings]");
  EXPECT_TRUE(image.locate("P599.HTM").has_value());
}

}  // namespace
}  // namespace ebook
