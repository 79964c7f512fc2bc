// The writer: exact record layout, what goes into DataSize, and a round trip of a nested tree.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controls/toc_stream.h"
#include "toc_test_support.h"

namespace ebook {
namespace {

using toc_test::LeBytes;
using toc_test::Load;
using toc_test::PreOrder;
using toc_test::Shape;

TocNode& Add(TocTree& tree, TocNode* parent, std::string caption, int32_t level,
             std::optional<Bytes> data = std::nullopt) {
  auto node = std::make_unique<TocNode>();
  node->caption = std::move(caption);
  node->level = level;
  node->data = std::move(data);
  node->parent = parent;
  TocNode& added = *node;
  (parent ? parent->children : tree.top_level).push_back(std::move(node));
  return added;
}

TEST(TocWriter, EmptyTreeIsJustTheCount) {
  EXPECT_EQ(WriteTocStream(TocTree{}), Bytes(4, '\0'));
}

TEST(TocWriter, WritesStoredValuesPreOrder) {
  TocTree tree;
  TocNode& a = Add(tree, nullptr, "Alpha", 0, Bytes("12"));
  a.image_index = 3;
  a.state_index = 4;
  a.selected_index = -5;
  TocNode& b = Add(tree, &a, "B", 1);
  Add(tree, &b, "C", 2, Bytes("c"));
  Add(tree, &a, "D", 7);  // stored as it is, whatever the shape
  Add(tree, nullptr, "", -2);
  const Bytes expected = LeBytes()
                             .i32(2)
                             .node("Alpha", 0, 2, Bytes("12"), 3, 4, -5)
                             .node("B", 1, 1, std::nullopt, 0, -1, 0)
                             .node("C", 2, 0, Bytes("c"), 0, -1, 0)
                             .node("D", 7, 0, std::nullopt, 0, -1, 0)
                             .node("", -2, 0, std::nullopt, 0, -1, 0)
                             .bytes();
  EXPECT_EQ(WriteTocStream(tree), expected);
}

struct DataSizeCase {
  const char* what;
  std::optional<Bytes> block;
  std::optional<int32_t> answer;  // none: the writer is not given the question
  int32_t data_size;              // written DataSize; its bytes are the block's first ones
};

void PrintTo(const DataSizeCase& c, std::ostream* os) {
  *os << c.what;
}

class TocWriterDataSize : public testing::TestWithParam<DataSizeCase> {};

TEST_P(TocWriterDataSize, WritesWhatWasAskedWithinTheBlock) {
  const DataSizeCase& c = GetParam();
  TocTree tree;
  Add(tree, nullptr, "N", 0, c.block);
  RequestDataSize ask;
  if (c.answer) ask = [&](const TocNode&) { return *c.answer; };
  const Bytes data = c.data_size > 0 ? c.block->substr(0, c.data_size) : Bytes();
  const Bytes expected = LeBytes()
                             .i32(1)
                             .counted("N")
                             .i32(0)
                             .i32(0)
                             .i32(-1)
                             .i32(0)
                             .i32(c.data_size)
                             .raw(data)
                             .i32(0)
                             .bytes();
  EXPECT_EQ(WriteTocStream(tree, ask), expected) << c.what;
}

const Bytes kBlock = MakeTocNodeData("cap", "page.htm");

INSTANTIATE_TEST_SUITE_P(
    Cases, TocWriterDataSize,
    testing::Values(DataSizeCase{"the viewer's answer", kBlock, 512, 512},
                    DataSizeCase{"part of the block", kBlock, 10, 10},
                    DataSizeCase{"more than the block holds", kBlock, 4096, 512},
                    DataSizeCase{"INT32_MAX", Bytes("abc"), INT32_MAX, 3},
                    DataSizeCase{"zero", kBlock, 0, 0}, DataSizeCase{"negative", kBlock, -7, 0},
                    DataSizeCase{"no block, 512 asked", std::nullopt, 512, 0},
                    DataSizeCase{"not asked: the whole block", Bytes("abc"), std::nullopt, 3},
                    DataSizeCase{"not asked, empty block", Bytes(), std::nullopt, 0},
                    DataSizeCase{"not asked, no block", std::nullopt, std::nullopt, 0}));

TEST(TocWriter, AsksOncePerNodeInStreamOrder) {
  TocTree tree;
  TocNode& a = Add(tree, nullptr, "A", 0);
  Add(tree, &Add(tree, &a, "B", 1), "C", 2);
  Add(tree, nullptr, "D", 0);
  std::vector<std::string> asked;
  WriteTocStream(tree, [&](const TocNode& node) {
    asked.push_back(node.caption);
    return 512;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C", "D"}));
}

// A tree as the builder makes it, written and read back, field for field, then written again.
TEST(TocWriter, NestedTreeRoundTrips) {
  TocTree tree;
  TocNode& guide = Add(tree, nullptr, "Guide", 0, MakeTocNodeData("Guide", ""));
  TocNode& reading = Add(tree, &guide, "Reading", 1, MakeTocNodeData("Reading", "read.htm"));
  Add(tree, &reading, "Keys", 2, MakeTocNodeData("Keys", "keys/Keys Page.HTM"));
  Add(tree, &reading, Bytes("Caf\xE9", 4), 2, MakeTocNodeData("Caf\xE9", "cafe.htm"));
  Add(tree, &guide, "Search", 1, MakeTocNodeData("Search", "search.htm")).image_index = 2;
  Add(tree, nullptr, "Appendix", 0, MakeTocNodeData("Appendix", "app.htm")).state_index = 5;
  Add(tree, nullptr, "No data", 0).selected_index = 1;

  const Bytes bytes = WriteTocStream(tree, [](const TocNode&) { return 512; });
  const TocTree back = Load(bytes);
  EXPECT_EQ(Shape(back), "Guide(Reading(Keys,Caf\xE9),Search),Appendix,No data");
  const auto before = PreOrder(tree);
  const auto after = PreOrder(back);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]->caption, before[i]->caption);
    EXPECT_EQ(after[i]->level, before[i]->level);
    EXPECT_EQ(after[i]->image_index, before[i]->image_index);
    EXPECT_EQ(after[i]->state_index, before[i]->state_index);
    EXPECT_EQ(after[i]->selected_index, before[i]->selected_index);
    EXPECT_EQ(after[i]->data, before[i]->data);
  }
  EXPECT_EQ(TocPageName(back.top_level[0]->children[0]->children[0]->data), "keys/Keys Page.HTM");
  EXPECT_EQ(WriteTocStream(back, [](const TocNode&) { return 512; }), bytes);
}

}  // namespace
}  // namespace ebook
