// The 512-byte block behind every node: two length-prefixed slots of 255 bytes.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "controls/toc_stream.h"
#include "thrown_message.h"
#include "toc_test_support.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

using toc_test::HandMadeNodeData;

TEST(TocNodeData, LaysOutBothSlotsWithZerosAfterTheText) {
  const struct {
    std::string caption;
    std::string page;
  } cases[] = {
      {"1", "1.htm"},
      {"", ""},
      {"Heading", ""},
      {" Blanks kept ", "a Action.htm"},
      {std::string(255, 'c'), std::string(255, 'p')},
      {std::string("a\0b", 3), std::string("\xFF\x01", 2)},
  };
  for (const auto& c : cases) {
    const Bytes block = MakeTocNodeData(c.caption, c.page);
    ASSERT_EQ(block.size(), kTocNodeDataSize);
    EXPECT_EQ(block, HandMadeNodeData(c.caption, c.page)) << c.caption;
    EXPECT_EQ(TocPageName(block), c.page.empty() ? std::nullopt : std::optional<Bytes>(c.page));
  }
}

TEST(TocNodeData, TextOver255BytesIsRefused) {
  EXPECT_EQ(ThrownMessage<std::length_error>([] { MakeTocNodeData(std::string(256, 'c'), "p"); }),
            "table of contents: caption longer than 255 bytes");
  EXPECT_EQ(ThrownMessage<std::length_error>([] { MakeTocNodeData("c", std::string(256, 'p')); }),
            "table of contents: page name longer than 255 bytes");
}

TEST(TocPageName, OnlyFromACompleteBlockWithAName) {
  Bytes full = HandMadeNodeData("cap", "page.htm");
  Bytes unnamed = HandMadeNodeData("cap", "");
  unnamed.replace(257, 4, "junk");  // bytes after a zero length mean nothing
  Bytes longest(512, 'x');
  longest[256] = '\xFF';
  Bytes larger = HandMadeNodeData("cap", "page.htm") + "trailing bytes";
  const struct {
    const char* what;
    std::optional<Bytes> block;
    std::optional<Bytes> name;
  } cases[] = {
      {"absent block", std::nullopt, std::nullopt},
      {"empty block", Bytes(), std::nullopt},
      {"one byte short", full.substr(0, 511), std::nullopt},
      {"ends at the length byte", full.substr(0, 257), std::nullopt},
      {"length byte 0", unnamed, std::nullopt},
      {"complete", full, Bytes("page.htm")},
      {"length 255 reaches the last byte", longest, Bytes(255, 'x')},
      {"larger block: its first 512 bytes count", larger, Bytes("page.htm")},
  };
  for (const auto& c : cases) EXPECT_EQ(TocPageName(c.block), c.name) << c.what;
}

}  // namespace
}  // namespace ebook
