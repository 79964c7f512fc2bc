#include "viewer/rules/toc_follow.h"

#include <gtest/gtest.h>

#include <memory>

namespace ebook {
namespace {

TEST(EntryKey, NamesAPageAsTheViewerLooksItUp) {
  const struct {
    const char* typed;
    PageKey key;
  } cases[] = {
      {"1.htm", {"1.HTM", ""}},
      {" \ta Action.htm  ", {"A ACTION.HTM", ""}},
      {"Tutorial/Flow.html#more-loops", {"TUTORIAL/FLOW.HTML", "more-loops"}},
      {"search.html?q=word#hits", {"SEARCH.HTML", "hits"}},
      {"caf%C3%A9.htm", {"CAF\xC3\xA9.HTM", ""}},
      {"a%20b.htm#sec%201", {"A B.HTM", "sec 1"}},
      {"/top.htm", {"TOP.HTM", ""}},
      {"bad%zz.htm", {"BAD%ZZ.HTM", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryKey(c.typed), c.key) << c.typed;
}

TEST(TocPageIndex, TheExactAnchorThenThePageItselfThenItsFirstEntry) {
  TocTree tree;
  const auto add = [](std::vector<std::unique_ptr<TocNode>>& list, TocNode* parent,
                      const std::string& page) -> TocNode& {
    list.push_back(std::make_unique<TocNode>());
    list.back()->parent = parent;
    list.back()->data = MakeTocNodeData(page, page);
    return *list.back();
  };
  TocNode& chapter = add(tree.top_level, nullptr, "a.htm#intro");
  TocNode& deep = add(chapter.children, &chapter, "b.htm");
  TocNode& plain = add(tree.top_level, nullptr, "a.htm");
  TocNode& later = add(tree.top_level, nullptr, "b.htm#end");
  TocNode& only_anchored = add(tree.top_level, nullptr, "c.htm#x");
  const TocPageIndex index(tree);
  EXPECT_EQ(index.Find(ShownKey("a.htm", "intro")), &chapter);
  EXPECT_EQ(index.Find(ShownKey("A.HTM", "")), &plain);
  EXPECT_EQ(index.Find(ShownKey("/a.htm", "elsewhere")), &plain);
  EXPECT_EQ(index.Find(ShownKey("b.htm", "")), &deep);  // depth first: the nested entry first
  EXPECT_EQ(index.Find(ShownKey("b.htm", "end")), &later);
  EXPECT_EQ(index.Find(ShownKey("c.htm", "")), &only_anchored);
  EXPECT_EQ(index.Find(ShownKey("d.htm", "")), nullptr);
}

}  // namespace
}  // namespace ebook
