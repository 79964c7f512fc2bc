#include "viewer/rules/toc_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/toc_stream.h"

namespace ebook {
namespace {

// A data block whose page-name slot holds `length` and then `name`, cut to `size` bytes.
Bytes Block(unsigned char length, std::string_view name, size_t size = kTocNodeDataSize) {
  Bytes block(kTocNodeDataSize, '\0');
  block[256] = static_cast<char>(length);
  block.replace(257, name.size(), name);
  block.resize(size, '\0');
  return block;
}

TEST(TocPageURL, BaseFollowedByTheTrimmedNameAsTyped) {
  struct Case {
    const char* what;
    std::optional<Bytes> data;
    std::optional<Bytes> url;
  };
  const std::string long_name(255, 'x');
  const Case cases[] = {
      {"case and inner blanks kept", MakeTocNodeData("A", "a Action.htm"),
       "http://ebook/a Action.htm"},
      {"outer blanks and controls trimmed", MakeTocNodeData("A", " \t\r\na Action.htm \x01"),
       "http://ebook/a Action.htm"},
      {"bytes past 127 are not blanks", MakeTocNodeData("A", "\xA0p.htm\xA0"),
       "http://ebook/\xA0p.htm\xA0"},
      {"only the counted bytes", Block(5, "1.htmGARBAGE"), "http://ebook/1.htm"},
      {"a full slot ends at the block's end", Block(255, long_name), "http://ebook/" + long_name},
      {"a heading opens nothing", MakeTocNodeData("Heading", ""), std::nullopt},
      {"a name of blanks is an empty name", MakeTocNodeData("A", "   "), "http://ebook/"},
      {"no data block", std::nullopt, std::nullopt},
      {"a block one byte short", Block(5, "1.htm", kTocNodeDataSize - 1), std::nullopt},
      {"a block that ends inside the name", Block(5, "1.htm", 259), std::nullopt},
      {"a longer block reads its first 512 bytes", Block(5, "1.htm", kTocNodeDataSize + 40),
       "http://ebook/1.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(TocPageURL("http://ebook/", c.data), c.url) << c.what;
}

TEST(TocPageURL, ExtractedFolderBase) {
  EXPECT_EQ(TocPageURL("/tmp/TMP1-2/", MakeTocNodeData("A", "sub\\Page.HTM")),
            "/tmp/TMP1-2/sub\\Page.HTM");
}

}  // namespace
}  // namespace ebook
