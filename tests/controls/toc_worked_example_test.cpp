// The shape every shipped book has: childless top-level nodes with one-character captions and
// 512-byte blocks. Bytes are laid out by hand and checked against both reader and writer.

#include <gtest/gtest.h>

#include <string>

#include "controls/toc_stream.h"
#include "toc_test_support.h"

namespace ebook {
namespace {

using toc_test::HandMadeNodeData;
using toc_test::LeBytes;
using toc_test::Load;

Bytes BookStream(int nodes) {
  LeBytes b;
  b.i32(nodes);
  for (int i = 0; i < nodes; ++i) {
    const std::string caption(1, static_cast<char>('!' + i));
    b.node(caption, 0, 0, HandMadeNodeData(caption, std::to_string(i + 1) + ".htm"));
  }
  return b.bytes();
}

int32_t AnswerBlockSize(const TocNode&) {
  return 512;
}

TEST(TocWorkedExample, FirstNodeIsThe541ByteRecord) {
  LeBytes record;
  record.node("1", 0, 0, HandMadeNodeData("1", "1.htm"));
  const Bytes& r = record.bytes();
  ASSERT_EQ(r.size(), 541u);
  // The fields at the offsets the record's description gives.
  EXPECT_EQ(r.substr(0, 5), Bytes("\x01\x00\x00\x00\x31", 5));
  EXPECT_EQ(r.substr(5, 8), Bytes(8, '\0'));                 // Level, ImageIndex
  EXPECT_EQ(r.substr(13, 4), Bytes(4, '\xFF'));              // StateIndex -1
  EXPECT_EQ(r.substr(17, 4), Bytes(4, '\0'));                // SelectedIndex
  EXPECT_EQ(r.substr(21, 4), Bytes("\x00\x02\x00\x00", 4));  // DataSize 512
  EXPECT_EQ(r.substr(25, 2),
            "\x01"
            "1");
  EXPECT_EQ(r.substr(25 + 256, 6),
            "\x05"
            "1.htm");
  EXPECT_EQ(r.substr(537, 4), Bytes(4, '\0'));  // ChildCount

  const Bytes stream = LeBytes().i32(1).raw(r).bytes();
  const TocTree tree = Load(stream);
  ASSERT_EQ(tree.top_level.size(), 1u);
  const TocNode& node = *tree.top_level[0];
  EXPECT_EQ(node.caption, "1");
  EXPECT_EQ(node.level, 0);
  EXPECT_EQ(node.image_index, 0);
  EXPECT_EQ(node.state_index, -1);
  EXPECT_EQ(node.selected_index, 0);
  ASSERT_TRUE(node.data.has_value());
  EXPECT_EQ(*node.data, HandMadeNodeData("1", "1.htm"));
  EXPECT_EQ(TocPageName(node.data), "1.htm");
  EXPECT_TRUE(node.children.empty());

  EXPECT_EQ(WriteTocStream(tree, AnswerBlockSize), stream);
  EXPECT_EQ(MakeTocNodeData("1", "1.htm"), HandMadeNodeData("1", "1.htm"));
}

TEST(TocWorkedExample, HundredAndTenNodesReadAndWriteByteForByte) {
  const Bytes bytes = BookStream(110);
  ASSERT_EQ(bytes.size(), 59514u);

  MemoryStream stream;
  StringToStream(bytes, stream);
  TocTree tree;
  LoadTree(stream, tree);
  EXPECT_EQ(stream.position(), bytes.size()) << "every byte is consumed";

  ASSERT_EQ(tree.top_level.size(), 110u);
  for (int i = 0; i < 110; ++i) {
    const TocNode& node = *tree.top_level[i];
    EXPECT_EQ(node.caption, std::string(1, static_cast<char>('!' + i)));
    EXPECT_EQ(TocPageName(node.data), std::to_string(i + 1) + ".htm");
    EXPECT_EQ(node.parent, nullptr);
    EXPECT_TRUE(node.children.empty());
  }

  // The viewer's tree answers 512; a writer without the question writes whole blocks: both agree.
  EXPECT_EQ(WriteTocStream(tree, AnswerBlockSize), bytes);
  EXPECT_EQ(WriteTocStream(tree), bytes);
}

TEST(TocWorkedExample, WriterBuildsTheSameStreamFromAFreshTree) {
  TocTree tree;
  for (int i = 0; i < 110; ++i) {
    auto node = std::make_unique<TocNode>();
    node->caption = std::string(1, static_cast<char>('!' + i));
    node->data = MakeTocNodeData(node->caption, std::to_string(i + 1) + ".htm");
    tree.top_level.push_back(std::move(node));
  }
  EXPECT_EQ(WriteTocStream(tree, AnswerBlockSize), BookStream(110));
}

}  // namespace
}  // namespace ebook
