/*
 * Checks how a named record is found in an in-memory archive and inflated. A record is "#1!#",
 * name, 0xB6, zlib stream, "!2!#", name; the tests build such bytes with the writer helpers or by
 * hand and wrap them in an ArchiveImage. Where the index is under test, locate must give the same
 * answer as locate_by_scan, the plain search that serves as reference. Failing lookups must throw
 * the right type and text and leave the caller's data as it was.
 */
#include "units/archive_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "thrown_message.h"
#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

ArchiveImage Archive(const std::vector<std::pair<std::string, std::string>>& records,
                     const std::string& before = "") {
  Bytes bytes = before;
  for (const auto& [name, content] : records) AppendRecord(bytes, name, content);
  return ArchiveImage(bytes, 0);
}

// get_record reports an absent name by leaving data alone, so the sentinel comes back for it,
// while a record with empty content gives "". A decompression error passes through to the caller.
std::string Lookup(const ArchiveImage& image, const std::string& name) {
  Bytes data = "<untouched>";
  image.get_record(name, data);
  return data;
}

struct LookupCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> records;
  std::string request;
  std::string expected;
};

class GetRecordRules : public testing::TestWithParam<LookupCase> {};

TEST_P(GetRecordRules, FindsWhatTheFormatSays) {
  const LookupCase& c = GetParam();
  const ArchiveImage image = Archive(c.records);
  EXPECT_EQ(Lookup(image, c.request), c.expected) << c.what;
  // The index and the plain search must agree on every case.
  const auto indexed = image.locate(c.request);
  const auto scanned = image.locate_by_scan(c.request);
  // Ends the test on a mismatch, since the comparison below reads both optionals once the index
  // has found something.
  ASSERT_EQ(indexed.has_value(), scanned.has_value());
  if (indexed) {
    EXPECT_EQ(indexed->marker_offset, scanned->marker_offset);
  }
}

// The request has a-z raised to upper case and is then compared byte for byte with the stored
// name: "low.htm" becomes "LOW.HTM" and misses a stored "low.htm", and 0xE9 stays apart from 0xC9.
// 0xB6 must follow the name, so "2.htm" does not match "#1!#2.HTML", where an L stands in that
// place. Of two equal names the one at the lower offset answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetRecordRules,
    testing::Values(
        LookupCase{"lower-case request", {{"1.HTM", "one"}}, "1.htm", "one"},
        LookupCase{"mixed-case request", {{"A ACTION.HTM", "act"}}, "a Action.htm", "act"},
        LookupCase{"a stored lower-case name is never found",
                   {{"low.htm", "x"}},
                   "low.htm",
                   "<untouched>"},
        LookupCase{"letters outside a-z compared exactly",
                   {{"\xE9T\xC9.HTM", "accent"}},
                   "\xE9t\xC9.htm",
                   "accent"},
        LookupCase{"accented letters are not case-folded",
                   {{"\xC9.HTM", "accent"}},
                   "\xE9.htm",
                   "<untouched>"},
        LookupCase{"first of two records wins",
                   {{"2.HTM", "first"}, {"2.HTM", "second"}},
                   "2.htm",
                   "first"},
        LookupCase{"empty content sets empty data", {{"E.HTM", ""}}, "e.htm", ""},
        LookupCase{"absent leaves data untouched", {{"1.HTM", "one"}}, "9.htm", "<untouched>"},
        LookupCase{
            "no prefix match of a longer name", {{"2.HTML", "long"}}, "2.htm", "<untouched>"},
        LookupCase{"shorter name stored after a longer one",
                   {{"A.HTML", "long"}, {"A.HTM", "short"}},
                   "a.htm",
                   "short"},
        LookupCase{"longer name stored after a shorter one",
                   {{"A.HTM", "short"}, {"A.HTML", "long"}},
                   "a.html",
                   "long"},
        LookupCase{
            "names with blanks and folders", {{"IMG/MY PIC.PNG", "png"}}, "img/my pic.png", "png"},
        LookupCase{
            "internal records", {{"XSE1.KUVE", "[cSettings]"}}, "xse1.kuve", "[cSettings]"}));

// The data fields are stored as given, not compressed first. Cutting 3 bytes leaves one byte of
// the four-byte Adler-32, so zlib runs out of input; flipping a bit in the last byte leaves a full
// checksum that does not match. In the header 0x78 0xBB, bit 0x20 of the second byte asks for a
// preset dictionary, and the length 6 keeps the zero bytes of its id, at which a plain C string
// would end.
TEST(GetRecord, DecompressionFailuresCarryZlibTexts) {
  struct Case {
    const char* what;
    std::string data_field;
    const char* message;
  };
  const Bytes good = DeflateZlibStream("hello hello hello");
  Bytes bad_checksum = good;
  bad_checksum.back() ^= 1;
  const std::vector<Case> cases = {
      {"start marker directly followed by the end marker", "", "buffer error"},
      {"truncated stream", good.substr(0, good.size() - 3), "buffer error"},
      {"not zlib at all", "this is not zlib", "data error"},
      {"bad Adler-32", bad_checksum, "data error"},
      {"preset dictionary", Bytes("\x78\xBB\x00\x00\x00\x01", 6) + "xxxx", "need dictionary"},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    AppendRawRecord(bytes, "P.HTM", c.data_field);
    const ArchiveImage image(bytes, 0);
    Bytes data = "kept";
    try {
      image.get_record("p.htm", data);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EZDecompressionError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.what;
      EXPECT_EQ(data, "kept") << c.what;
    }
  }
}

// The stream is whole, yet no "!2!#P.HTM" bounds it. The name still counts as found: the lookup
// throws instead of leaving data alone as for an absent record.
TEST(GetRecord, MissingEndMarkerIsABufferError) {
  Bytes bytes = "#1!#P.HTM\xB6" + DeflateZlibStream("page");
  const ArchiveImage image(bytes, 0);
  Bytes data;
  EXPECT_EQ(ThrownMessage<EZDecompressionError>([&] { image.get_record("P.HTM", data); }),
            "buffer error");
}

TEST(GetRecord, BytesAfterTheStreamAreIgnored) {
  Bytes bytes;
  AppendRawRecord(bytes, "P.HTM", DeflateZlibStream("page") + "trailing junk");
  EXPECT_EQ(Lookup(ArchiveImage(bytes, 0), "p.htm"), "page");
}

TEST(GetRecord, EndMarkerIsSearchedFromTheRecordsOwnData) {
  // The end marker of A.HTM stands in the image before A.HTM's own start (as the tail of A.HTML's
  // end marker "!2!#A.HTML" does not, but an explicit earlier "!2!#A.HTM" does).
  Bytes bytes = "!2!#A.HTM";
  AppendRecord(bytes, "A.HTM", "right");
  EXPECT_EQ(Lookup(ArchiveImage(bytes, 0), "a.htm"), "right");
}

TEST(GetRecord, RequestHoldingTheTerminatorMatchesAcrossIt) {
  // Only a plain search can match "#1!#" "A" 0xB6 "X" 0xB6; both ways must agree.
  Bytes bytes = "#1!#A\xB6X\xB6" + DeflateZlibStream("odd") + "!2!#A\xB6X";
  const ArchiveImage image(bytes, 0);
  EXPECT_EQ(Lookup(image, "a\xB6x"), "odd");
}

// The program part is 23 bytes long and ends with a full start marker for P.HTM. A search from
// offset 0 would take that for the record and try to inflate the Q.HTM record's marker as a
// stream.
TEST(GetRecord, LooksOnlyInsideTheRegion) {
  Bytes program = "program part #1!#P.HTM\xB6";
  Bytes bytes = program;
  AppendRawRecord(bytes, "Q.HTM", DeflateZlibStream("q"));
  AppendRawRecord(bytes, "P.HTM", DeflateZlibStream("archive p"));
  const ArchiveImage image(bytes, program.size());
  EXPECT_EQ(Lookup(image, "p.htm"), "archive p");
  EXPECT_EQ(Lookup(image, "q.htm"), "q");
}

// The index must give exactly the plain search's answer, also on images crowded with markers,
// overlapping markers, names inside names and missing terminators.
TEST(RecordIndex, AgreesWithThePlainSearchOnCrowdedImages) {
  // The fixed seed builds the same images on every run, so the round number in a failure is enough
  // to find one again.
  std::mt19937 random(12345);
  const std::vector<std::string> pieces = {"#1!#",  "\xB6",     "A",        "B", "AB",     "!2!#",
                                           "#1!#A", "#1!##1!#", "\xB6\xB6", "x", "#1!#1!#"};
  for (int round = 0; round < 300; ++round) {
    Bytes bytes;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
    // About a third of the images start their region at offset 5, which can fall inside a marker;
    // the minimum keeps the start within shorter images.
    const ArchiveImage image(bytes, random() % 3 == 0 ? std::min<size_t>(bytes.size(), 5) : 0);
    // Overlaps make one stretch answer to several names: "#1!#1!#" followed by "A" and 0xB6 holds
    // "1!#A" at offset 0 and "A" at offset 3.
    for (const std::string name :
         {"", "A", "B", "AB", "BA", "ABA", "#1!#A", "a", "AAB", "X", "1!#A"}) {
      const auto indexed = image.locate(name);
      const auto scanned = image.locate_by_scan(name);
      ASSERT_EQ(indexed.has_value(), scanned.has_value()) << "round " << round << " " << name;
      if (indexed) {
        EXPECT_EQ(indexed->marker_offset, scanned->marker_offset);
        EXPECT_EQ(indexed->data_end, scanned->data_end);
      }
    }
  }
}

// The data "d" is no zlib stream, which does not matter because records are located here and not
// inflated. Some names are tails of others, as 7.HTM is of 17.HTM, and the marker before the name
// tells them apart.
TEST(RecordIndex, ManyRecordsAllFound) {
  Bytes bytes;
  for (int i = 0; i < 3000; ++i) AppendRawRecord(bytes, std::to_string(i) + ".HTM", "d");
  const ArchiveImage image(bytes, 0);
  for (int i = 0; i < 3000; i += 7) {
    const auto where = image.locate(std::to_string(i) + ".htm");
    ASSERT_TRUE(where.has_value()) << i;
    EXPECT_EQ(where->marker_offset,
              image.locate_by_scan(std::to_string(i) + ".htm")->marker_offset);
  }
}

TEST(RecordIndex, HostileMarkerFloodStillAnswersCorrectly) {
  // Far more markers than any archive could hold: lookups fall back to searching.
  Bytes bytes;
  for (int i = 0; i < 20000; ++i) bytes += "#1!#";
  bytes += "\xB6";
  AppendRecord(bytes, "P.HTM", "found");
  const ArchiveImage image(bytes, 0);
  EXPECT_EQ(Lookup(image, "p.htm"), "found");
  // These names lie at the end of the flood, just before the 0xB6 at offset 80000. The last
  // marker, at 79996, has the empty name; the one at 79992 has "#1!#", the one at 79988
  // "#1!##1!#". Q is stored nowhere.
  for (const std::string name : {"", "#1!#", "#1!##1!#", "Q"}) {
    const auto indexed = image.locate(name);
    const auto scanned = image.locate_by_scan(name);
    ASSERT_EQ(indexed.has_value(), scanned.has_value()) << name;
    if (indexed) {
      EXPECT_EQ(indexed->marker_offset, scanned->marker_offset) << name;
    }
  }
}

// A prefix of the archive may give a record whole, not at all or as an error, but no partial
// content. A cut before the 0xB6 hides the record; a cut between it and the last byte of the end
// marker leaves it found but unreadable.
TEST(GetRecord, ArchiveCutAtEveryOffsetNeverCrashes) {
  Bytes full;
  AppendRecord(full, "XSE1.KUVE", "[cSettings]\r\nhome=1.htm\r\n");
  AppendRecord(full, "1.HTM", "<html><title>One</title>page one</html>");
  AppendRecord(full, "IMG/A.PNG", std::string(300, 'p'));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"xse1.kuve", "[cSettings]\r\nhome=1.htm\r\n"},
      {"1.htm", "<html><title>One</title>page one</html>"},
      {"img/a.png", std::string(300, 'p')}};
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    const ArchiveImage image(full.substr(0, cut), 0);
    for (const auto& [name, content] : expected) {
      Bytes data = "<absent>";
      try {
        image.get_record(name, data);
        EXPECT_TRUE(data == "<absent>" || data == content) << "cut " << cut << " " << name;
      } catch (const EZDecompressionError&) {
        EXPECT_EQ(data, "<absent>");
      }
    }
  }
}

TEST(Inflate, LimitsTheContentOfOneRecord) {
  const Bytes bomb = DeflateZlibStream(std::string(1 << 20, 'z'));
  EXPECT_EQ(InflateZlibStream(bomb).size(), size_t{1} << 20);
  try {
    InflateZlibStream(bomb, 1000);
    ADD_FAILURE() << "no error";
  } catch (const ERecordTooLarge& error) {
    EXPECT_STREQ(error.what(), "insufficient memory");
  }
}

// Content that fills several of the inflater's pieces comes back whole, also when it ends exactly
// where a piece does.
TEST(Inflate, ContentAcrossPiecesComesBackWhole) {
  std::mt19937 random(5);
  for (const size_t size : {size_t{255}, size_t{256}, size_t{257}, size_t{4096}, size_t{70000},
                            size_t{1} << 20}) {
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>('a' + random() % 3);
    EXPECT_EQ(InflateZlibStream(DeflateZlibStream(content, 9)), content) << size;
  }
}

// The reader is told which record failed: the error leaves the lookup with the record's name, as
// stored, and a record past the bound keeps its own type.
TEST(GetRecord, ErrorsNameTheirRecord) {
  Bytes bytes;
  AppendRecord(bytes, "1.HTM", "page");
  bytes += "#1!#BROKEN.HTM\xB6not a zlib stream!2!#BROKEN.HTM";
  // One byte past the bound: the stream is sound and its size alone gets it refused.
  AppendRecord(bytes, "HUGE.PNG", std::string(kMaxRecordContent + 1, '\0'), 1);
  const ArchiveImage image(bytes, 0);
  Bytes data;
  try {
    image.get_record("broken.htm", data);
    ADD_FAILURE() << "no error";
  } catch (const ERecordTooLarge&) {
    ADD_FAILURE() << "a corrupt record is not too large";
  } catch (const EZDecompressionError& error) {
    EXPECT_STREQ(error.what(), "data error");
    EXPECT_EQ(error.record(), "BROKEN.HTM");
  }
  try {
    image.get_record("huge.png", data);
    ADD_FAILURE() << "no error";
  } catch (const ERecordTooLarge& error) {
    EXPECT_STREQ(error.what(), "insufficient memory");
    EXPECT_EQ(error.record(), "HUGE.PNG");
  }
  EXPECT_TRUE(data.empty());
}

// The bound is inclusive: 4096 bytes of content pass a limit of 4096.
TEST(Inflate, ExactlyAtTheLimitIsAllowed) {
  const Bytes stream = DeflateZlibStream(std::string(4096, 'q'));
  EXPECT_EQ(InflateZlibStream(stream, 4096).size(), 4096u);
}

}  // namespace
}  // namespace ebook
