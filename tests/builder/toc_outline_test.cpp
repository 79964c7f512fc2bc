// The outline's indentation, bars and comments give the table of contents its shape.
#include "ebook-build/toc_outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ebook {
namespace {

// "depth:caption|page" per entry.
std::vector<std::string> Parse(const std::string& text, Diagnostics& diagnostics) {
  std::vector<std::string> out;
  for (const OutlineEntry& e : ParseTocOutline(text, "toc.txt", diagnostics)) {
    out.push_back(std::to_string(e.depth) + ":" + e.caption + "|" + e.page);
  }
  return out;
}

TEST(TocOutline, IndentationNestsAndDedentsToAnyOpenLevel) {
  Diagnostics diagnostics;
  EXPECT_EQ(Parse("A\n\tB | b.htm\n\t\tC | c.htm\n\t\t\tD\nE\n\tF\n\t\tG | g.htm\n\tH | h.htm\n",
                  diagnostics),
            (std::vector<std::string>{"0:A|", "1:B|b.htm", "2:C|c.htm", "3:D|", "0:E|", "1:F|",
                                      "2:G|g.htm", "1:H|h.htm"}));
  EXPECT_EQ(diagnostics.all().size(), 0u);
}

TEST(TocOutline, BarsBlanksCommentsAndLineEnds) {
  Diagnostics diagnostics;
  EXPECT_EQ(Parse("\xEF\xBB\xBF# comment\r\n\r\n  # an indented comment\r\n"
                  "Yes | No | yes.htm \r\n"
                  "Heading |\r\n"
                  "  a Action.htm page  |  a Action.htm\r\n"
                  "#1 is not a caption\n",
                  diagnostics),
            (std::vector<std::string>{"0:Yes | No|yes.htm", "0:Heading|",
                                      "1:a Action.htm page|a Action.htm"}));
  EXPECT_EQ(diagnostics.all().size(), 0u);
}

TEST(TocOutline, TreeCarriesLevelsAndNodeData) {
  Diagnostics diagnostics;
  const TocTree tree = OutlineToTocTree(
      ParseTocOutline("A | a.htm\n  B\n    C | c.htm\nD\n", "toc.txt", diagnostics));
  ASSERT_EQ(tree.top_level.size(), 2u);
  const TocNode& a = *tree.top_level[0];
  ASSERT_EQ(a.children.size(), 1u);
  const TocNode& b = *a.children[0];
  ASSERT_EQ(b.children.size(), 1u);
  const TocNode& c = *b.children[0];
  EXPECT_EQ(a.level, 0);
  EXPECT_EQ(b.level, 1);
  EXPECT_EQ(c.level, 2);
  EXPECT_EQ(c.parent, &b);
  EXPECT_EQ(b.parent, &a);
  EXPECT_EQ(*c.data, MakeTocNodeData("C", "c.htm"));
  EXPECT_EQ(*b.data, MakeTocNodeData("B", ""));
  EXPECT_EQ(tree.top_level[1]->level, 0);
}

TEST(TocOutline, ExactlyTheSlotSizeFits) {
  Diagnostics diagnostics;
  const std::string longest(255, 'c');
  EXPECT_EQ(Parse(longest + " | " + longest + "\n", diagnostics).size(), 1u);
  EXPECT_EQ(diagnostics.all().size(), 0u);
}

TEST(TocOutline, NestingHasABound) {
  std::string text;
  for (int depth = 0; depth <= kMaxOutlineDepth + 1; ++depth) {
    text += std::string(static_cast<size_t>(depth), ' ') + "E\n";
  }
  Diagnostics diagnostics;
  const auto entries = Parse(text, diagnostics);
  EXPECT_EQ(entries.size(), static_cast<size_t>(kMaxOutlineDepth) + 1);
  ASSERT_EQ(diagnostics.all().size(), 1u);
  EXPECT_EQ(
      FormatDiagnostic(diagnostics.all()[0]),
      "toc.txt:" + std::to_string(kMaxOutlineDepth + 2) + ": error: nested deeper than 100 levels");
}

TEST(TocOutline, EntriesHaveTheViewersBound) {
  // Comments, blank lines and refused entries are not entries, but the error names the line.
  std::string text = "# the whole book\n\n  \n| no caption\n";
  text.reserve(text.size() + 2 * (kMaxTocNodes + 2));
  for (size_t i = 0; i < kMaxTocNodes; ++i) text += i % 2 ? " E\n" : "E\n";
  Diagnostics at_bound;
  EXPECT_EQ(ParseTocOutline(text, "toc.txt", at_bound).size(), kMaxTocNodes);
  ASSERT_EQ(at_bound.all().size(), 1u);
  EXPECT_EQ(FormatDiagnostic(at_bound.all()[0]), "toc.txt:4: error: the entry has no caption");

  text += "# still fine\nF | f.htm\nG\n";
  Diagnostics past;
  EXPECT_EQ(ParseTocOutline(text, "toc.txt", past).size(), kMaxTocNodes);
  ASSERT_EQ(past.all().size(), 2u);
  EXPECT_EQ(FormatDiagnostic(past.all()[1]),
            "toc.txt:" + std::to_string(kMaxTocNodes + 6) + ": error: more than 1000000 entries");
}

}  // namespace
}  // namespace ebook
