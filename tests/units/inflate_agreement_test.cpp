// Inflating with libdeflate must answer as zlib does: the same content for every stream zlib
// accepts, zlib's own text for every stream it refuses, and the bound on one record's content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

struct Outcome {
  std::string kind;  // "content", "decompression error" or "too large"
  std::string text;  // the content or the message
  bool operator==(const Outcome&) const = default;
};

template <typename Inflate>
Outcome OutcomeOf(Inflate inflate) {
  try {
    return {"content", inflate()};
  } catch (const ERecordTooLarge& error) {
    return {"too large", error.what()};
  } catch (const EZDecompressionError& error) {
    return {"decompression error", error.what()};
  }
}

Bytes Page(size_t size) {
  Bytes text;
  for (size_t i = 0; text.size() < size; ++i)
    text += "<p>word" + std::to_string(i * 7919 % 1000) + " and more</p>\n";
  return text.substr(0, size);
}

struct StreamCase {
  const char* what;
  Bytes stream;
  size_t max_content;
  const char* zlib_says;  // the outcome's kind with zlib alone, checked too
};

Bytes Flipped(Bytes stream, size_t at) {
  stream[at] = static_cast<char>(stream[at] ^ 0x10);
  return stream;
}

std::vector<StreamCase> Cases() {
  const Bytes page = DeflateZlibStream(Page(50000));
  const Bytes zeros = DeflateZlibStream(Bytes(3 << 20, '\0'), 9);  // far past the first guess
  return {
      {"a page", page, kMaxRecordContent, "content"},
      {"stored blocks", DeflateZlibStream(Page(70000), 0), kMaxRecordContent, "content"},
      {"empty content", DeflateZlibStream(""), kMaxRecordContent, "content"},
      {"bytes after the stream", page + "!2!#trailing junk", kMaxRecordContent, "content"},
      {"content far larger than its stream", zeros, kMaxRecordContent, "content"},
      {"content exactly at the bound", zeros, 3 << 20, "content"},
      {"content one byte past the bound", zeros, (3 << 20) - 1, "too large"},
      {"a page past a small bound", page, 1000, "too large"},
      {"no data", "", kMaxRecordContent, "decompression error"},
      {"the header alone", "\x78\x9C", kMaxRecordContent, "decompression error"},
      {"cut before its checksum", page.substr(0, page.size() - 4), kMaxRecordContent,
       "decompression error"},
      {"cut in the middle", page.substr(0, page.size() / 2), kMaxRecordContent,
       "decompression error"},
      {"a wrong Adler-32", Flipped(page, page.size() - 1), kMaxRecordContent,
       "decompression error"},
      {"a damaged block", Flipped(page, page.size() / 3), kMaxRecordContent, "decompression error"},
      {"a wrong header check", Flipped(page, 1), kMaxRecordContent, "decompression error"},
      {"a preset dictionary", Bytes("\x78\xBB") + page.substr(2), kMaxRecordContent,
       "decompression error"},
      {"a window too large", Bytes("\x88\x98") + page.substr(2), kMaxRecordContent,
       "decompression error"},
      {"not deflate at all", "\x78\x9C\xFF\xFF\xFF\xFF\xFF\xFF", kMaxRecordContent,
       "decompression error"},
  };
}

TEST(InflateAgreement, LibdeflateAnswersAsZlibDoes) {
  for (const StreamCase& c : Cases()) {
    const Outcome zlib = OutcomeOf([&] { return InflateWithZlib(c.stream, c.max_content); });
    EXPECT_EQ(zlib.kind, c.zlib_says) << c.what << ": " << zlib.text.substr(0, 40);
    EXPECT_EQ(OutcomeOf([&] { return InflateZlibStream(c.stream, c.max_content); }), zlib)
        << c.what;
  }
}

// One room used for every case in turn, as the pictures use it: the same answers, each content
// whole and exact after larger and smaller ones and after refusals.
TEST(InflateAgreement, ARoomUsedAgainAnswersAsZlibDoes) {
  InflateRoom room;
  for (int round = 0; round < 2; ++round) {
    for (const StreamCase& c : Cases()) {
      const Outcome zlib = OutcomeOf([&] { return InflateWithZlib(c.stream, c.max_content); });
      EXPECT_EQ(OutcomeOf([&] { return Bytes(room.Inflate(c.stream, c.max_content)); }), zlib)
          << c.what;
    }
  }
}

TEST(InflateAgreement, RefusalsCarryZlibsTexts) {
  const Bytes page = DeflateZlibStream(Page(5000));
  EXPECT_EQ(OutcomeOf([] { return InflateZlibStream(""); }).text, "buffer error");
  EXPECT_EQ(OutcomeOf([&] { return InflateZlibStream(Bytes("\x78\xBB") + page.substr(2)); }).text,
            "need dictionary");
  EXPECT_EQ(OutcomeOf([&] { return InflateZlibStream(Flipped(page, page.size() - 1)); }).text,
            "data error");
}

}  // namespace
}  // namespace ebook
