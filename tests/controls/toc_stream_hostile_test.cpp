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
  TocLoadEnd end = TocLoadEnd::kCutShort;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.what;
}

class TocHostileCounts : public testing::TestWithParam<HostileCase> {};

TEST_P(TocHostileCounts, EndWithTheStreamAndAllocateNothingLarge) {
  const HostileCase& c = GetParam();
  MemoryStream stream;
  StringToStream(c.stream, stream);
  TocTree tree;
  ResetLargestAllocation();
  const TocLoadResult result = LoadTree(stream, tree);
  const size_t largest = LargestAllocation();
  EXPECT_EQ(PreOrder(tree).size(), c.nodes) << c.what;
  EXPECT_EQ(result.nodes, c.nodes) << c.what;
  EXPECT_EQ(result.end, c.end) << c.what;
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

// `groups` top-level nodes of `per_group` nodes each (the node and its children), the smallest
// records a stream can hold.
Bytes Groups(int32_t groups, int32_t per_group) {
  LeBytes b;
  b.i32(groups);
  for (int32_t g = 0; g < groups; ++g) {
    b.node("", 0, per_group - 1);
    for (int32_t c = 1; c < per_group; ++c) b.node("", 1, 0);
  }
  return b.bytes();
}

// Past the node bound the load stops and keeps the first nodes in stream order; a stream that
// ends before the bound is cut short, not too large.
TEST(TocNodeBound, KeepsTheFirstNodesAndSaysWhy) {
  struct Case {
    const char* what;
    Bytes stream;
    size_t max_nodes;
    size_t nodes;
    TocLoadEnd end;
  } cases[] = {
      {"exactly at the bound", Groups(2, 3), 6, 6, TocLoadEnd::kComplete},
      {"one past it", Groups(2, 3), 5, 5, TocLoadEnd::kTooManyNodes},
      {"past it at the top level", Groups(3, 1), 2, 2, TocLoadEnd::kTooManyNodes},
      {"counts past the bound, records not", Groups(2, 3).substr(0, 4 + 5 * kMinTocNodeRecord), 5,
       5, TocLoadEnd::kCutShort},
      {"bound 0", Groups(1, 1), 0, 0, TocLoadEnd::kTooManyNodes},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    StringToStream(c.stream, stream);
    TocTree tree;
    std::vector<const TocNode*> loaded;
    const TocLoadResult result = LoadTree(
        stream, tree, [&](TocNode& node) { loaded.push_back(&node); }, c.max_nodes);
    EXPECT_EQ(result.nodes, c.nodes) << c.what;
    EXPECT_EQ(result.end, c.end) << c.what;
    EXPECT_EQ(PreOrder(tree), loaded) << c.what;
  }
}

// The documented bound itself: a tree of that many nodes loads whole; one group more keeps the
// bound's worth, and the reader is told so.
TEST(TocNodeBound, TheMaximumTreeLoadsAndOneMoreIsCut) {
  static_assert(kMaxTocNodes == 1000000);
  const TocTree at_max = Load(Groups(1000, 1000));
  EXPECT_EQ(PreOrder(at_max).size(), kMaxTocNodes);

  MemoryStream stream;
  StringToStream(Groups(1001, 1000), stream);
  TocTree tree;
  const TocLoadResult result = LoadTree(stream, tree);
  EXPECT_EQ(result.end, TocLoadEnd::kTooManyNodes);
  EXPECT_EQ(result.nodes, kMaxTocNodes);
  ASSERT_EQ(tree.top_level.size(), 1000u);
  EXPECT_EQ(tree.top_level.back()->children.size(), 999u);
  EXPECT_EQ(TocLoadProblem(result),
            "the table of contents (XTOC.KUVE) has more than 1000000 entries, the most the viewer "
            "shows; the first 1000000 are shown");
}

TEST(TocNodeBound, ProblemTexts) {
  EXPECT_EQ(TocLoadProblem({7, TocLoadEnd::kComplete}), "");
  EXPECT_EQ(TocLoadProblem({7, TocLoadEnd::kCutShort}),
            "the table of contents (XTOC.KUVE) ends inside an entry; the 7 entries before it are "
            "shown");
  // No record gives an empty stream: nothing to report.
  MemoryStream empty;
  TocTree tree;
  EXPECT_EQ(LoadTree(empty, tree).end, TocLoadEnd::kComplete);
  MemoryStream three_bytes;
  StringToStream("abc", three_bytes);
  EXPECT_EQ(LoadTree(three_bytes, tree).end, TocLoadEnd::kCutShort);
}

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
