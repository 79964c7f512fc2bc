#include "viewer/rules/page_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "thrown_message.h"
#include "units/archive_writer.h"
#include "units/errors.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

TEST(SearchTextOf, LowersAsciiAndTrimsOuterBlanks) {
  EXPECT_EQ(SearchTextOf("  Hello World \t"), "hello world");
  EXPECT_EQ(SearchTextOf("\xC9T\xC9"), "\xC9t\xC9");  // accented capitals stay
  EXPECT_EQ(SearchTextOf(" \r\n "), "");
}

TEST(IsSearchableRecord, ExactExtensions) {
  for (const char* name : {"1.HTM", "A ACTION.HTML", "NOTES.TXT", "DIR.X/P.HTM"}) {
    EXPECT_TRUE(IsSearchableRecord(name)) << name;
  }
  for (const char* name : {"1.htm", "IMG/A.PNG", "XSE1.KUVE", "HTM", "A.HTM\\X", "C.HTM:"}) {
    EXPECT_FALSE(IsSearchableRecord(name)) << name;
  }
}

TEST(PageMatches, PlainSubstringOverRawBytes) {
  EXPECT_TRUE(PageMatches("<p>The Quick Brown</p>", "quick brown"));
  EXPECT_FALSE(PageMatches("<p>The Quick  Brown</p>", "quick brown"));  // inner blanks exact
  EXPECT_TRUE(PageMatches("<title>x</title>", "title"));                // markup counts
  EXPECT_FALSE(PageMatches("\xC9T\xC9", "\xE9t\xE9"));                  // only ASCII folds
}

TEST(SearchCaption, Table) {
  struct Case {
    const char* page;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"<html><TITLE>  Chapter One \r\n</Title>", "Chapter One"},
      {"<title>A &amp; <b>B</b></title>", "A &amp; <b>B</b>"},
      {"no title at all", "P.HTM"},
      {"<title></title>", ""},
      {"</title> before <title>", ""},  // the length is not positive
      {"abcdefghij</title>", "ghij"},   // no "<title>": counted from position 0
      {"<title>unclosed", "P.HTM"},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchCaption(c.page, "P.HTM"), c.caption) << c.page;
}

TEST(PageSearch, WalksThePagesInArchiveOrder) {
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[cSettings] searching");
  AppendRecord(archive, "2.HTM", "<title> Second </title>Searching here");
  AppendRecord(archive, "1.HTM", "<title>First</title>no match");
  AppendRecord(archive, "NOTES.TXT", "plain text to search");
  AppendRecord(archive, "lower.htm", "search");  // never found by the lookup
  AppendRecord(archive, "IMG/A.PNG", "search");
  const ArchiveImage image(archive, 0);
  PageSearch search(image, "search");
  std::vector<SearchHit> hits;
  std::optional<SearchHit> hit;
  while (search.step(hit)) {
    if (hit) hits.push_back(*hit);
  }
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].caption, "Second");
  EXPECT_EQ(hits[0].record_name, "2.HTM");
  EXPECT_TRUE(hits[0].caption_is_title);
  EXPECT_EQ(hits[1].caption, "NOTES.TXT");
  EXPECT_FALSE(hits[1].caption_is_title);
}

TEST(PageSearch, ACorruptPageRaises) {
  Bytes archive;
  AppendRawRecord(archive, "BAD.HTM", "not zlib");
  const ArchiveImage image(archive, 0);
  PageSearch search(image, "x");
  std::optional<SearchHit> hit;
  EXPECT_EQ(ThrownMessage<EZDecompressionError>([&] { search.step(hit); }), "data error");
}

}  // namespace
}  // namespace ebook

namespace ebook {
namespace {

// Pages are lowered in blocks of eight bytes: every byte value, at every place in a block and in
// the tail after the last block, folds exactly as A-Z alone do.
TEST(PageMatches, EveryByteFoldsOnlyWhenItIsAnAsciiCapital) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    const std::string lowered(1, LowerAscii(byte));
    for (size_t at = 0; at < 19; ++at) {
      std::string page(19, '.');
      page[at] = byte;
      EXPECT_TRUE(PageMatches(page, lowered)) << value << " at " << at;
      const char other = static_cast<char>(value ^ 0x20);
      // The byte's other case (bit 5 flipped) is found only where it folds to the same letter.
      if (LowerAscii(other) != lowered[0] && LowerAscii(other) != '.') {
        EXPECT_FALSE(PageMatches(page, std::string(1, LowerAscii(other)))) << value << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace ebook
