// The pieces of the search index record: the stored stream the viewer reads in place, the Rice
// codes of its page lists and the grams of a page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "units/archive_format.h"
#include "units/archive_writer.h"
#include "units/find_bytes.h"
#include "units/rice_code.h"
#include "units/search_index_format.h"
#include "units/search_index_writer.h"
#include "units/stored_stream_view.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

// The fixed seed gives the same bytes on each run, so a failing case can be repeated.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string Repeated(std::string_view piece, size_t times) {
  std::string bytes;
  for (size_t i = 0; i < times; ++i) bytes += piece;
  return bytes;
}

struct StreamCase {
  const char* what;
  std::string content;
};

// The sizes turn on 65535, the most a stored deflate block can hold because its length field has
// 16 bits. In the start marker case the marker begins at 65533, so a full block would end between
// its '1' and '!'. In the end marker case it begins at 65534, and only its first byte would fit.
std::vector<StreamCase> StreamCases() {
  return {
      {"empty", ""},
      {"a few bytes", "abc"},
      {"one whole block", Noise(65535, 1)},
      {"a byte past one block", Noise(65536, 2)},
      {"several blocks", Noise(200000, 3)},
      {"record markers everywhere", Repeated("#1!#!2!#", 30000)},
      // Markers across the place where a block would end.
      {"a start marker at a block's end", Noise(65533, 4) + "#1!#" + Noise(100, 5)},
      {"an end marker at a block's end", Noise(65534, 6) + "!2!#" + Noise(70000, 7)},
      {"markers only", "#1!#"},
  };
}

TEST(MarkerFreeStoredStream, InflatesToItsContentAndHoldsNoRecordMarker) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.what);
    // Stored blocks carry the content unchanged, so a marker in the content can be broken up only
    // by a block header that falls inside it. The writer must therefore end blocks early where a
    // marker would otherwise stay whole.
    const Bytes stream = MarkerFreeStoredStream(c.content);
    EXPECT_EQ(InflateZlibStream(stream), c.content);
    EXPECT_EQ(FindBytes(stream, kRecordStartMarker), std::string_view::npos);
    EXPECT_EQ(FindBytes(stream, kRecordEndMarker), std::string_view::npos);
    const std::optional<StoredStreamView> view = StoredStreamView::Open(stream);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->size(), c.content.size());
  }
}

TEST(StoredStreamView, ReadsAnyRangeOfTheContentAlsoAcrossBlocks) {
  const std::string content = Noise(200000, 8);
  const Bytes stream = MarkerFreeStoredStream(content);
  const std::optional<StoredStreamView> view = StoredStreamView::Open(stream);
  ASSERT_TRUE(view.has_value());
  // One buffer serves all the reads, so each result is compared before the next call can overwrite
  // it.
  std::string scratch;
  for (const auto& [offset, size] : std::vector<std::pair<size_t, size_t>>{
           {0, 0}, {0, 10}, {65530, 10}, {65535, 1}, {1000, 150000}, {199990, 10}, {200000, 0}}) {
    SCOPED_TRACE(testing::Message() << offset << "+" << size);
    const std::optional<std::string_view> read = view->read(offset, size, scratch);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, std::string_view(content).substr(offset, size));
  }
  // The end is exact: 199990 + 11 is one byte past the content. An empty read is allowed at
  // 200000, as the list above shows, but not at 200001.
  EXPECT_FALSE(view->read(199990, 11, scratch).has_value());
  EXPECT_FALSE(view->read(200001, 0, scratch).has_value());
  // Offset plus size wraps round to 1 here, so a bounds check that merely added the two would
  // accept this range.
  EXPECT_FALSE(view->read(~uint64_t{0}, 2, scratch).has_value());
}

TEST(StoredStreamView, RefusesWhatIsNotAStreamOfStoredBlocks) {
  // 70000 bytes do not fit in one stored block, so the first block cannot be the last, which the
  // changed header bytes below rely on.
  const Bytes stream = MarkerFreeStoredStream(Noise(70000, 9));
  ASSERT_TRUE(StoredStreamView::Open(stream).has_value());
  // Cut anywhere, or with a byte more, it is refused.
  for (size_t size : {size_t{0}, size_t{1}, size_t{6}, size_t{7}, size_t{65541}, stream.size() - 1})
    EXPECT_FALSE(StoredStreamView::Open(stream.substr(0, size)).has_value()) << size;
  EXPECT_FALSE(StoredStreamView::Open(stream + 'x').has_value());
  // Each changed copy differs from the accepted stream in a single byte. Bytes 0 and 1 are the
  // zlib header, byte 2 starts the first block with its last-block bit and two type bits, and byte
  // 3 is the low half of the block's length, which must match the complement stored after it.
  const auto changed = [&stream](size_t at, char to) {
    Bytes bytes = stream;
    bytes[at] = to;
    return bytes;
  };
  EXPECT_FALSE(StoredStreamView::Open(changed(1, '\x02')).has_value()) << "the header's check";
  EXPECT_FALSE(StoredStreamView::Open(changed(2, '\x01')).has_value()) << "first block not last";
  EXPECT_FALSE(StoredStreamView::Open(changed(2, '\x02')).has_value()) << "a compressed block";
  EXPECT_FALSE(StoredStreamView::Open(changed(3, '\x00')).has_value()) << "length and its check";
  EXPECT_FALSE(StoredStreamView::Open(DeflateZlibStream("compressed, not stored")).has_value());
}

TEST(RiceCode, DecodesWhatItEncodesForEveryParameter) {
  const std::vector<std::vector<uint32_t>> lists = {
      {}, {0}, {5}, {0, 1, 2, 3}, {1, 1000, 1001, 70000}, {4294967294u}};
  for (const std::vector<uint32_t>& list : lists) {
    // Parameter 31 is the largest tried, and the only one that the list holding 4294967294 runs
    // with: shifted by 9 it still leaves a quotient of 8388607, which the check below skips.
    for (const unsigned k : {0u, 1u, 3u, 9u, 31u}) {
      // No quotient of billions of unary bits.
      if (!list.empty() && (list.back() >> k) > 1000000) continue;
      SCOPED_TRACE(testing::Message() << "k " << k << " size " << list.size());
      const std::string bits = RiceEncode(list, k);
      // The encoder pads to whole bytes, so the bit count is rounded up to a multiple of 8: 9 bits
      // would take 16.
      EXPECT_EQ(bits.size() * 8, (RiceBits(list, k) + 7) / 8 * 8);
      std::vector<uint32_t> decoded;
      EXPECT_TRUE(RiceDecode(bits, static_cast<uint32_t>(list.size()), k, 4294967295u,
                             [&decoded](uint32_t value) { decoded.push_back(value); }));
      EXPECT_EQ(decoded, list);
    }
  }
  // Neighbouring numbers are cheapest with no low bits at all, while steps of 1000 would cost long
  // unary runs unless the parameter is large.
  EXPECT_EQ(BestRiceParameter({0, 1, 2, 3, 4, 5}), 0u);
  EXPECT_GE(BestRiceParameter({1000, 2000, 3000, 4000}), 8u);
}

TEST(RiceCode, RefusesBitsThatDoNotHoldTheListExactly) {
  const std::vector<uint32_t> list = {3, 9, 40};
  const std::string bits = RiceEncode(list, 2);
  // The parameter stays at the 2 used for encoding, so only the bytes, count or limit can cause a
  // refusal. The numbers themselves are dropped, as only the verdict matters.
  const auto decodes = [](std::string_view bytes, uint32_t count, uint32_t limit) {
    return RiceDecode(bytes, count, 2, limit, [](uint32_t) {});
  };
  // The limit is exclusive: 41 admits the last number, 40, and a limit of 40 does not.
  EXPECT_TRUE(decodes(bits, 3, 41));
  EXPECT_FALSE(decodes(bits, 3, 40)) << "a number at the limit";
  EXPECT_FALSE(decodes(bits, 4, 1000)) << "more numbers than the bits hold";
  EXPECT_FALSE(decodes(bits, 2, 1000)) << "bits left over";
  EXPECT_FALSE(decodes(bits + '\0', 3, 1000)) << "a byte too many";
  EXPECT_FALSE(decodes(std::string(4, '\0'), 1, 1000)) << "a quotient past the limit";
  EXPECT_FALSE(RiceDecode(bits, 3, 32, 1000, [](uint32_t) {}));
}

TEST(PageGrams, EveryStringOfOneToThreeBytesLowered) {
  // Sorts the expected keys but keeps duplicates, so PageGrams must return its keys in ascending
  // order and each one once.
  const auto keys = [](std::vector<std::string> grams) {
    std::vector<uint32_t> out;
    for (const std::string& gram : grams) out.push_back(GramKey(gram));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(PageGrams(""), keys({}));
  EXPECT_EQ(PageGrams("A"), keys({"a"}));
  EXPECT_EQ(PageGrams("Ab"), keys({"a", "b", "ab"}));
  // Lowered to "abca", the page has four single bytes but three distinct ones, so 'a' is expected
  // once among the eight keys.
  EXPECT_EQ(PageGrams("aBcA"), keys({"a", "b", "c", "ab", "bc", "ca", "abc", "bca"}));
  // Bytes above 0x7F stay as they are, and grams are cut by bytes, not by characters.
  EXPECT_EQ(PageGrams("\xC9\xB6z\xC9"),
            keys({"\xC9", "\xB6", "z", "\xC9\xB6", "\xB6z", "z\xC9", "\xC9\xB6z", "\xB6z\xC9"}));
  EXPECT_EQ(PageGrams("aaaa"), keys({"a", "aa", "aaa"}));
}

}  // namespace
}  // namespace ebook
