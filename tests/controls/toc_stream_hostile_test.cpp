// Streams that end early or announce more than they hold: the reader keeps the nodes whose records
// were complete, never allocates what a count merely announces, and copes with any depth.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "controls/toc_stream.h"
#include "toc_test_support.h"

namespace ebook {
namespace {

using toc_test::LargestAllocation;
using toc_test::LeBytes;
using toc_test::Load;
using toc_test::PreOrder;
using toc_test::ResetLargestAllocation;

std::vector<std::string> Captions(const TocTree& tree) {
  std::vector<std::string> out;
  for (const TocNode* node : PreOrder(tree)) out.push_back(node->caption);
  return out;
}

// Cut after every byte: exactly the records that ended before the cut exist, in the whole stream's
// creation order, and nothing is read past the cut.
TEST(TocCutStream, KeepsTheCompleteRecordsAtEveryOffset) {
  LeBytes b;
  std::vector<size_t> record_end;  // where each record's child count ends, in stream order
  std::vector<std::string> order;
  b.i32(2);
  const auto add = [&](const char* caption, int32_t level, int32_t children, const char* data) {
    b.node(caption, level, children, data ? std::optional<std::string>(data) : std::nullopt);
    record_end.push_back(b.size());
    order.push_back(caption);
  };
  add("A", 0, 2, "block-a");
  add("B", 1, 1, nullptr);
  add("C", 2, 0, "c");
  add("D", 1, 0, "block-d");
  add("E", 0, 1, nullptr);
  add("F", 1, 0, "f");
  const Bytes whole = b.bytes();
  ASSERT_EQ(Captions(Load(whole)), order);

  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    MemoryStream stream;
    StringToStream(whole.substr(0, cut), stream);
    TocTree tree;
    LoadTree(stream, tree);
    size_t complete = 0;
    while (complete < record_end.size() && record_end[complete] <= cut) ++complete;
    const std::vector<std::string> expected(order.begin(), order.begin() + complete);
    ASSERT_EQ(Captions(tree), expected) << "cut at " << cut;
    ASSERT_LE(stream.position(), cut);
  }
}

struct HostileCase {
  const char* what;
  Bytes stream;
  size_t nodes;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.what;
}

class TocHostileCounts : public testing::TestWithParam<HostileCase> {};

TEST_P(TocHostileCounts, EndWithTheStreamAndAllocateNothingLarge) {
  const HostileCase& c = GetParam();
  ResetLargestAllocation();
  const TocTree tree = Load(c.stream);
  const size_t largest = LargestAllocation();
  EXPECT_EQ(PreOrder(tree).size(), c.nodes) << c.what;
  EXPECT_LT(largest, 4096u) << c.what;
}

Bytes Padded(LeBytes bytes, size_t length) {
  Bytes out = bytes.bytes();
  out.resize(length, 'x');
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TocHostileCounts,
    testing::Values(
        HostileCase{"TopCount 2^31-1 with one record",
                    LeBytes().i32(INT32_MAX).node("A", 0, 0).bytes(), 1},
        HostileCase{
            "ChildCount 2^31-1 with two children",
            LeBytes().i32(1).node("A", 0, INT32_MAX).node("B", 1, 0).node("C", 1, 0).bytes(), 3},
        HostileCase{"ChildCount 2^31-1 at every level",
                    LeBytes()
                        .i32(INT32_MAX)
                        .node("A", 0, INT32_MAX)
                        .node("B", 1, INT32_MAX)
                        .node("C", 2, INT32_MAX)
                        .bytes(),
                    3},
        HostileCase{"TextLength 2^31-1 on a 40-byte stream",
                    Padded(LeBytes().i32(1).i32(INT32_MAX), 40), 0},
        HostileCase{
            "DataSize 2^31-1 on a 40-byte stream",
            Padded(LeBytes().i32(1).counted("A").i32(0).i32(0).i32(-1).i32(0).i32(INT32_MAX), 40),
            0},
        HostileCase{"DataSize one more than what remains",
                    LeBytes()
                        .i32(2)
                        .node("A", 0, 0)
                        .counted("B")
                        .i32(0)
                        .i32(0)
                        .i32(-1)
                        .i32(0)
                        .i32(9)
                        .raw("12345678")
                        .bytes(),
                    1},
        HostileCase{"TextLength one more than what remains",
                    LeBytes().i32(1).i32(5).raw("abcd").bytes(), 0}));

// Nested ChildCount=1 records as deep as 200,000 levels: no recursion on load, write or teardown.
TEST(TocDeepChain, LoadsWritesAndFreesWithoutRecursion) {
  constexpr int kDepth = 200000;
  LeBytes b;
  b.i32(1);
  for (int i = 0; i < kDepth; ++i) b.node("n", i == 0 ? 0 : i, i + 1 < kDepth ? 1 : 0);
  const Bytes whole = b.bytes();
  {
    const TocTree tree = Load(whole);
    ASSERT_EQ(tree.top_level.size(), 1u);
    int depth = 1;
    const TocNode* node = tree.top_level[0].get();
    while (!node->children.empty()) {
      ASSERT_EQ(node->children.size(), 1u);
      ASSERT_EQ(node->children[0]->parent, node);
      node = node->children[0].get();
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(node->level, kDepth - 1);
    EXPECT_EQ(WriteTocStream(tree), whole);
  }
  // The same chain cut in its middle keeps the levels that were complete.
  const TocTree cut = Load(std::string_view(whole).substr(0, whole.size() / 2));
  EXPECT_EQ(PreOrder(cut).size(), (whole.size() / 2 - 4) / 29);
}

}  // namespace
}  // namespace ebook
