// How the reader turns node records into a tree: counts, levels, data blocks, the loaded event.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "controls/toc_stream.h"
#include "toc_test_support.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"

namespace ebook {
namespace {

using toc_test::LeBytes;
using toc_test::Load;
using toc_test::Shape;

struct ShapeCase {
  const char* what;
  Bytes stream;
  std::string shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.what;
}

class TocShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(TocShape, LevelsAndCountsGiveTheTree) {
  const ShapeCase& c = GetParam();
  MemoryStream stream;
  StringToStream(c.stream, stream);
  TocTree tree;
  LoadTree(stream, tree);
  EXPECT_EQ(Shape(tree), c.shape) << c.what;
  EXPECT_EQ(stream.position(), c.stream.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TocShape,
    testing::Values(
        ShapeCase{"TopCount 0 gives an empty tree", LeBytes().i32(0).bytes(), ""},
        ShapeCase{"empty stream (no record) gives an empty tree", "", ""},
        ShapeCase{"nested levels",
                  LeBytes()
                      .i32(2)
                      .node("A", 0, 2)
                      .node("B", 1, 0)
                      .node("C", 1, 1)
                      .node("D", 2, 0)
                      .node("E", 0, 0)
                      .bytes(),
                  "A(B,C(D)),E"},
        ShapeCase{"Level 0 among children joins the top level at its end, keeping its children",
                  LeBytes()
                      .i32(2)
                      .node("A", 0, 3)
                      .node("B", 1, 0)
                      .node("C", 0, 1)
                      .node("D", 1, 0)
                      .node("F", 1, 0)
                      .node("E", 0, 0)
                      .bytes(),
                  "A(B,F),C(D),E"},
        ShapeCase{"negative level among children also joins the top level",
                  LeBytes().i32(1).node("A", 0, 1).node("B", -3, 0).bytes(), "A,B"},
        ShapeCase{"Level > 0 at the top is a top-level node",
                  LeBytes().i32(2).node("A", 5, 1).node("B", 1, 0).node("C", 1, 0).bytes(),
                  "A(B),C"},
        ShapeCase{"any positive level nests, deep or not",
                  LeBytes().i32(1).node("A", 0, 1).node("B", 9, 1).node("C", 1, 0).bytes(),
                  "A(B(C))"},
        ShapeCase{"negative ChildCount reads no children",
                  LeBytes().i32(2).node("A", 0, -4).node("B", 1, 0).bytes(), "A,B"},
        ShapeCase{"non-positive TextLength gives an empty caption and reads no text",
                  LeBytes()
                      .i32(2)
                      .i32(-1)
                      .i32(0)
                      .i32(0)
                      .i32(-1)
                      .i32(0)
                      .i32(0)
                      .i32(0)
                      .node("B", 0, 0)
                      .bytes(),
                  ",B"}));

TEST(TocCounts, NegativeTopCountReadsNothing) {
  const Bytes bytes = LeBytes().i32(-1).node("A", 0, 0).bytes();
  MemoryStream stream;
  StringToStream(bytes, stream);
  TocTree tree;
  LoadTree(stream, tree);
  EXPECT_TRUE(tree.top_level.empty());
  EXPECT_EQ(stream.position(), 4u);
}

TEST(TocCounts, LoadTreeReplacesWhatTheTreeHeld) {
  TocTree tree = Load(LeBytes().i32(2).node("old1", 0, 0).node("old2", 0, 0).bytes());
  ASSERT_EQ(tree.top_level.size(), 2u);
  for (const Bytes& next :
       {LeBytes().i32(1).node("new", 0, 0).bytes(), LeBytes().i32(0).bytes(), Bytes()}) {
    MemoryStream stream;
    StringToStream(next, stream);
    LoadTree(stream, tree);
    EXPECT_EQ(Shape(tree), next.size() > 4 ? "new" : "");
  }
}

TEST(TocFields, StoredValuesAreKeptAsRead) {
  const Bytes bytes = LeBytes()
                          .i32(1)
                          .node("A", 0, 1, Bytes("abc"), 7, 3, -2)
                          .node("B", 4, 0, std::nullopt, -9, -1, 12)
                          .bytes();
  const TocTree tree = Load(bytes);
  ASSERT_EQ(Shape(tree), "A(B)");
  const TocNode& a = *tree.top_level[0];
  const TocNode& b = *a.children[0];
  EXPECT_EQ(a.level, 0);
  EXPECT_EQ(a.image_index, 7);
  EXPECT_EQ(a.state_index, 3);
  EXPECT_EQ(a.selected_index, -2);
  EXPECT_EQ(a.data, Bytes("abc"));
  EXPECT_EQ(b.level, 4);
  EXPECT_EQ(b.image_index, -9);
  EXPECT_EQ(b.state_index, -1);
  EXPECT_EQ(b.selected_index, 12);
  EXPECT_FALSE(b.data.has_value());
}

// DataSize 0 or less: no block and not one byte consumed, so the next field is read right after.
TEST(TocFields, NonPositiveDataSizeConsumesNoBytes) {
  for (const int32_t data_size : {0, -1, -512, INT32_MIN}) {
    const Bytes bytes = LeBytes()
                            .i32(2)
                            .counted("A")
                            .i32(0)
                            .i32(0)
                            .i32(-1)
                            .i32(0)
                            .i32(data_size)
                            .i32(0)
                            .node("B", 0, 0, Bytes("xy"))
                            .bytes();
    MemoryStream stream;
    StringToStream(bytes, stream);
    TocTree tree;
    LoadTree(stream, tree);
    ASSERT_EQ(Shape(tree), "A,B") << data_size;
    EXPECT_FALSE(tree.top_level[0]->data.has_value()) << data_size;
    EXPECT_EQ(tree.top_level[1]->data, Bytes("xy")) << data_size;
    EXPECT_EQ(stream.position(), bytes.size()) << data_size;
  }
}

// The event sees each node already in place, with its fields and data, before any child exists.
TEST(TocNodeLoaded, RaisedInStreamOrderBeforeChildren) {
  const Bytes bytes = LeBytes()
                          .i32(2)
                          .node("A", 0, 2, Bytes("a"), 1)
                          .node("B", 1, 0, Bytes("b"), 2)
                          .node("C", 0, 1, Bytes("c"), 3)
                          .node("D", 1, 0, Bytes("d"), 4)
                          .node("E", 0, 0, Bytes("e"), 5)
                          .bytes();
  std::vector<std::string> seen;
  TocTree tree;
  const NodeLoaded record = [&](TocNode& node) {
    std::string entry = node.caption + ":" + std::to_string(node.image_index) + ":" +
                        node.data.value_or("-") + ":" + std::to_string(node.children.size());
    entry += node.parent ? ":under " + node.parent->caption : ":top";
    // Already the last node of its list.
    const auto& list = node.parent ? node.parent->children : tree.top_level;
    EXPECT_FALSE(list.empty());
    if (!list.empty()) {
      EXPECT_EQ(list.back().get(), &node) << node.caption;
    }
    seen.push_back(entry);
  };
  MemoryStream stream;
  StringToStream(bytes, stream);
  LoadTree(stream, tree, record);
  EXPECT_EQ(seen, (std::vector<std::string>{"A:1:a:0:top", "B:2:b:0:under A", "C:3:c:0:top",
                                            "D:4:d:0:under C", "E:5:e:0:top"}));
  EXPECT_EQ(Shape(tree), "A(B),C(D),E");
}

TEST(TocLoadNode, AddsOneSubtreeUnderTheGivenParent) {
  TocTree tree = Load(LeBytes().i32(1).node("A", 0, 0).bytes());
  TocNode* a = tree.top_level[0].get();
  const Bytes more = LeBytes().node("X", 1, 1).node("Y", 1, 0).node("Z", 0, 0).bytes();
  MemoryStream stream;
  StringToStream(more, stream);
  LoadNode(stream, a, tree);
  EXPECT_EQ(Shape(tree), "A(X(Y))") << "one record and its subtree, nothing after it";
  EXPECT_EQ(stream.position(), more.size() - 29);
}

TEST(TocReadCountedString, ReadsTheCountedBytes) {
  struct Case {
    Bytes stream;
    Bytes text;
    size_t position;
  };
  const Case cases[] = {
      {LeBytes().counted("hello").raw("tail").bytes(), "hello", 9},
      {LeBytes().i32(0).raw("tail").bytes(), "", 4},
      {LeBytes().i32(-5).raw("tail").bytes(), "", 4},
      {Bytes("\x03\x00", 2), "", 2},                     // count cut short
      {LeBytes().i32(10).raw("abc").bytes(), "abc", 7},  // text cut short: what is there
      {LeBytes().i32(INT32_MAX).raw("ab").bytes(), "ab", 6},
      {LeBytes().counted(Bytes("a\0b\xFF", 4)).bytes(), Bytes("a\0b\xFF", 4), 8},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    StringToStream(c.stream, stream);
    EXPECT_EQ(ReadCountedString(stream), c.text);
    EXPECT_EQ(stream.position(), c.position);
  }
}

// The way the viewer gets its stream: the record XTOC.KUVE of the book's archive.
TEST(TocFromArchive, RecordLoadsIntoTheTree) {
  const Bytes toc = LeBytes()
                        .i32(1)
                        .node("Guide", 0, 1, MakeTocNodeData("Guide", ""))
                        .node("Start", 1, 0, MakeTocNodeData("Start", "a Action.htm"))
                        .bytes();
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", "[PFiles]\r\nUseTOC=1\r\n");
  AppendRecord(archive, "XTOC.KUVE", toc);
  const ArchiveImage image(archive, 0);

  Bytes record;
  image.get_record("XTOC.KUVE", record);
  const TocTree tree = Load(record);
  ASSERT_EQ(Shape(tree), "Guide(Start)");
  EXPECT_EQ(TocPageName(tree.top_level[0]->data), std::nullopt) << "a heading opens no page";
  EXPECT_EQ(TocPageName(tree.top_level[0]->children[0]->data), "a Action.htm");

  Bytes absent;
  ArchiveImage(Bytes("no archive here"), 0).get_record("XTOC.KUVE", absent);
  EXPECT_TRUE(Load(absent).top_level.empty());
}

}  // namespace
}  // namespace ebook
