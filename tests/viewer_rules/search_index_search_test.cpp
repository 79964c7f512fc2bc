// The search of all pages with the book's search index against the search without it: the same
// pages in the same order for every text, and the search without it whenever the index cannot be
// trusted.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"
#include "viewer/rules/parallel_page_search.h"

namespace ebook {
namespace {

using Page = std::pair<std::string, std::string>;  // record name, content

// A book of the records in this order and, after them, the index of its pages.
Bytes BookWithIndex(const std::vector<Page>& records) {
  Bytes book;
  for (const auto& [name, content] : records) AppendRecord(book, name, content);
  book += SearchIndexRecordOf(ArchiveImage(book, 0));
  return book;
}

std::vector<FoundPage> Search(const ArchiveImage& image, const std::string& text,
                              const SearchIndex* index, SearchChoices choices = {}) {
  std::mutex mutex;
  std::condition_variable told;
  bool waiting = false;
  ParallelPageSearch search(
      image, text, 3,
      [&] {
        const std::lock_guard lock(mutex);
        waiting = true;
        told.notify_one();
      },
      choices, index);
  std::vector<FoundPage> found;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      told.wait(lock, [&] { return waiting; });
      waiting = false;
    }
    if (!search.take(found, 5)) break;
  }
  return found;
}

std::vector<std::string> Names(const std::vector<FoundPage>& found) {
  std::vector<std::string> names;
  for (const FoundPage& page : found) names.push_back(page.record_name);
  return names;
}

// The pages that hold the text, by the page search's own rule.
std::vector<uint32_t> PagesHolding(const SearchIndex& index, const ArchiveImage& image,
                                   const std::string& text) {
  std::vector<uint32_t> pages;
  for (uint32_t i = 0; i < index.pages().size(); ++i) {
    Bytes page;
    image.get_record(index.pages()[i], page);
    if (PageMatches(page, text)) pages.push_back(i);
  }
  return pages;
}

const std::vector<Page>& SmallBook() {
  static const std::vector<Page> book = {
      {"XLST.KUVE", "XSE1.KUVE\nXSIX.KUVE\n"},
      {"XSE1.KUVE", "[Main]\nhome=A.HTM\n"},
      {"A.HTM", "<html><head><title>Alpha Page</title></head><body>First words</body></html>"},
      {"B.HTML", "zq"},
      {"C.TXT", "plain text with CAPITALS and caf\xC3\xA9 and \xB6 and x"},
      {"D.htm", "<p>not searched: the name is not in upper case</p>"},
      {"E.CSS", "body { color: red } words"},
      {"F.HTM", ""},
      {"SUB/G.HTM", "<title>Zebra</title><b class=\"words\">bold</b> \xE9t\xE9"},
      {"B.HTML", "a later record of the same name is never read"},
      {"H.HTM", "words at the end"},
  };
  return book;
}

TEST(SearchIndexSearch, FindsWhatTheSearchWithoutItFinds) {
  const ArchiveImage image(BookWithIndex(SmallBook()), 0);
  const std::optional<SearchIndex> index = SearchIndex::Open(image);
  ASSERT_TRUE(index.has_value());
  // Texts of every length the grams have and beyond; at a page's first and last bytes; in titles
  // and markup; bytes past ASCII, also 0xB6; upper case, which the page search never matches.
  const std::vector<std::string> texts = {"w",
                                          "z",
                                          "zq",
                                          "q",
                                          "<",
                                          "words",
                                          "first words",
                                          "<html>",
                                          "alpha",
                                          "page</",
                                          "</html>",
                                          "end",
                                          "d",
                                          "capitals",
                                          "caf\xC3\xA9",
                                          "\xC3",
                                          "\xA9",
                                          "\xB6",
                                          "\xB6 and",
                                          "\xE9t\xE9",
                                          "\xE9",
                                          "class=\"words\"",
                                          "zebra",
                                          "not searched",
                                          "color",
                                          "later",
                                          "x",
                                          "Words",
                                          "nothing at all here",
                                          "wordsz",
                                          " ",
                                          "wor",
                                          "ords at",
                                          "e",
                                          "zqz",
                                          "aa"};
  // The order by relevance ranks what the search found: the index must leave it all the same.
  for (const SearchOrder order : {SearchOrder::kBookOrder, SearchOrder::kRelevance}) {
    const SearchChoices choices{order, SearchMatch::kSource};
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::PrintToString(text));
      const std::vector<FoundPage> without = Search(image, text, nullptr, choices);
      EXPECT_EQ(Search(image, text, &*index, choices), without);
    }
  }
}

// The text a reader sees may hold what the page's bytes do not: the index, which knows only the
// bytes, is not asked, and every page is read.
TEST(SearchIndexSearch, MatchingTheTextAReaderSeesReadsEveryPage) {
  const ArchiveImage image(BookWithIndex({{"XSE1.KUVE", "[Main]\nhome=A.HTM\n"},
                                          {"A.HTM", "<p>N<b>ee</b>dle</p>"},
                                          {"B.HTM", "<p>caf&eacute; au lait</p>"},
                                          {"C.HTM", "<p>a needle, plainly</p>"},
                                          {"D.HTM", "<p>nothing</p>"}}),
                           0);
  const std::optional<SearchIndex> index = SearchIndex::Open(image);
  ASSERT_TRUE(index.has_value());
  ASSERT_EQ(index->candidates("needle"), (std::vector<uint32_t>{2}));
  const SearchChoices in_text{SearchOrder::kBookOrder, SearchMatch::kText};
  EXPECT_EQ(Names(Search(image, "needle", &*index, in_text)),
            (std::vector<std::string>{"A.HTM", "C.HTM"}));
  EXPECT_EQ(Names(Search(image, "caf\xC3\xA9", &*index, in_text)),
            (std::vector<std::string>{"B.HTM"}));
  // In the source the index answers, and the results are the walk's.
  EXPECT_EQ(Names(Search(image, "needle", &*index)), (std::vector<std::string>{"C.HTM"}));
}

TEST(SearchIndexSearch, NamesExactlyThePagesOfShortTextsAndNoPageThatLacksAGram) {
  const ArchiveImage image(BookWithIndex(SmallBook()), 0);
  const std::optional<SearchIndex> index = SearchIndex::Open(image);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->pages(), (std::vector<std::string>{"A.HTM", "B.HTML", "C.TXT", "F.HTM",
                                                      "SUB/G.HTM", "B.HTML", "H.HTM"}));
  // Up to three bytes the index knows the answer; a longer text's pages hold all its grams.
  for (const std::string text : {"w", "zq", "wor", "\xB6", "\xC3\xA9", "<t"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(index->candidates(text), PagesHolding(*index, image, text));
  }
  EXPECT_EQ(index->candidates("words"), (std::vector<uint32_t>{0, 4, 6}));
  EXPECT_EQ(index->candidates("wordsq"), (std::vector<uint32_t>{}));
  EXPECT_EQ(index->candidates("e words"), (std::vector<uint32_t>{}));
}

TEST(SearchIndexSearch, BooksOfNoPageAndOfManyPages) {
  const ArchiveImage empty(BookWithIndex({{"XSE1.KUVE", "[Main]\n"}}), 0);
  const std::optional<SearchIndex> none = SearchIndex::Open(empty);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->pages().empty());
  EXPECT_TRUE(Search(empty, "a", &*none).empty());

  // Enough pages that lists cross the bitmap's words and a gram lies on most pages but not all.
  std::vector<Page> many;
  for (int i = 0; i < 700; ++i) {
    std::string content = "<title>Page " + std::to_string(i) + "</title> common text";
    if (i % 7 == 0) content += " seventh";
    if (i % 100 == 99) content.clear();
    many.emplace_back("P" + std::to_string(1000 + i) + ".HTM", content);
  }
  const ArchiveImage image(BookWithIndex(many), 0);
  const std::optional<SearchIndex> index = SearchIndex::Open(image);
  ASSERT_TRUE(index.has_value());
  for (const std::string text : {"common", "seventh", "page 69", "9<", "e", "m", "zz"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(index->candidates(text), PagesHolding(*index, image, text));
    EXPECT_EQ(Names(Search(image, text, &*index)), Names(Search(image, text, nullptr)));
  }
}

// Random books of a small alphabet, so that texts are often found, against random texts: pieces
// of pages (also across their edges) and texts made up.
TEST(SearchIndexSearch, RandomBooksAndTexts) {
  std::mt19937 random(26);
  const std::string alphabet = "abAB<>/ \xB6\xE9\xC3";
  const auto text_of = [&](size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int book = 0; book < 40; ++book) {
    std::vector<Page> records;
    const size_t count = random() % 30;
    for (size_t i = 0; i < count; ++i) {
      static const char* const kExtensions[] = {".HTM", ".HTML", ".TXT", ".PNG", ".KUVE"};
      records.emplace_back("R" + std::to_string(random() % 40) + kExtensions[random() % 5],
                           text_of(random() % 200));
    }
    const ArchiveImage image(BookWithIndex(records), 0);
    const std::optional<SearchIndex> index = SearchIndex::Open(image);
    ASSERT_TRUE(index.has_value());
    for (int t = 0; t < 25; ++t) {
      std::string text;
      if (t % 2 == 0 && !records.empty()) {
        const std::string& content = records[random() % records.size()].second;
        const size_t at = content.empty() ? 0 : random() % content.size();
        text = content.substr(at, 1 + random() % 8);
      } else {
        text = text_of(1 + random() % 6);
      }
      text = SearchTextOf(text);
      if (text.empty()) continue;
      SCOPED_TRACE(testing::PrintToString(text));
      ASSERT_EQ(Search(image, text, &*index), Search(image, text, nullptr));
    }
  }
}

// Every byte of the record changed in turn: the index is refused, or it still answers rightly.
TEST(SearchIndexSearch, ADamagedIndexNeverChangesTheAnswers) {
  const Bytes book = BookWithIndex(SmallBook());
  const size_t index_at = book.rfind(Bytes(kRecordStartMarker) + Bytes(kSearchIndexRecord));
  ASSERT_NE(index_at, Bytes::npos);
  const size_t data_begin = index_at + kRecordStartMarker.size() + kSearchIndexRecord.size() + 1;
  const size_t data_end = book.size() - kRecordEndMarker.size() - kSearchIndexRecord.size();
  const ArchiveImage intact(book, 0);
  const std::vector<std::string> texts = {"words", "w", "zq", "\xB6", "caf\xC3\xA9"};
  std::vector<std::vector<FoundPage>> answers;
  for (const std::string& text : texts) answers.push_back(Search(intact, text, nullptr));
  for (size_t at = data_begin; at < data_end; ++at) {
    for (const unsigned char flip : {0x21}) {
      Bytes damaged = book;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      const ArchiveImage image(damaged, 0);
      const std::optional<SearchIndex> index = SearchIndex::Open(image);
      if (!index) continue;
      for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE(testing::Message() << "byte " << at << " text " << texts[t]);
        ASSERT_EQ(Search(image, texts[t], &*index), answers[t]);
      }
    }
  }
}

TEST(SearchIndexSearch, AnIndexIsNotUsedForABookChangedSinceItWasMade) {
  const Bytes book = BookWithIndex(SmallBook());
  Bytes appended = book;
  AppendRecord(appended, "Z.HTM", "words");
  EXPECT_FALSE(SearchIndex::Open(ArchiveImage(appended, 0)).has_value());
  EXPECT_FALSE(SearchIndex::Open(ArchiveImage(book.substr(0, book.size() - 1), 0)).has_value());
  // A record put in front moves the index from where it was made.
  Bytes moved;
  AppendRecord(moved, "ZZ.PNG", "x");
  EXPECT_FALSE(SearchIndex::Open(ArchiveImage(moved + book, 0)).has_value());
  // Without the record at all.
  Bytes plain;
  for (const auto& [name, content] : SmallBook()) AppendRecord(plain, name, content);
  EXPECT_FALSE(SearchIndex::Open(ArchiveImage(plain, 0)).has_value());
}

}  // namespace
}  // namespace ebook
