#include "viewer/rules/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/rules/toc_order.h"

namespace ebook {
namespace {

TocNode& Add(std::vector<std::unique_ptr<TocNode>>& list, TocNode* parent, const char* caption) {
  list.push_back(std::make_unique<TocNode>());
  list.back()->caption = caption;
  list.back()->parent = parent;
  return *list.back();
}

// A        top level
//   A1
//     A1a
//   A2
// B
// C
//   C1
TocTree SampleTree() {
  TocTree tree;
  TocNode& a = Add(tree.top_level, nullptr, "A");
  TocNode& a1 = Add(a.children, &a, "A1");
  Add(a1.children, &a1, "A1a");
  Add(a.children, &a, "A2");
  Add(tree.top_level, nullptr, "B");
  TocNode& c = Add(tree.top_level, nullptr, "C");
  Add(c.children, &c, "C1");
  return tree;
}

std::string Captions(const std::vector<const TocNode*>& nodes) {
  std::string out;
  for (const TocNode* node : nodes) out += (node ? node->caption : std::string("-")) + " ";
  return out;
}

TEST(TocOrder, PreOrderBothWays) {
  const TocTree tree = SampleTree();
  std::vector<const TocNode*> forward;
  for (const TocNode* n = FirstNode(tree); n != nullptr; n = NextInPreOrder(tree, *n)) {
    forward.push_back(n);
  }
  EXPECT_EQ(Captions(forward), "A A1 A1a A2 B C C1 ");
  std::vector<const TocNode*> backward;
  for (const TocNode* n = forward.back(); n != nullptr; n = PreviousInPreOrder(tree, *n)) {
    backward.push_back(n);
  }
  EXPECT_EQ(Captions(backward), "C1 C B A2 A1a A1 A ");
}

TEST(ListaSteps, WrapClearAndStartRules) {
  const TocTree tree = SampleTree();
  const TocNode* a = tree.top_level[0].get();
  const TocNode* c1 = tree.top_level[2]->children[0].get();
  EXPECT_EQ(Captions(ListaNextSelections(tree, nullptr)), "A A1 ");  // lands on the second node
  EXPECT_EQ(Captions(ListaNextSelections(tree, a)), "A1 ");
  EXPECT_EQ(Captions(ListaNextSelections(tree, c1)), "- A ");  // wraps through a cleared selection
  EXPECT_EQ(Captions(ListaBackSelections(tree, a)), "- ");     // cleared, no page opens
  EXPECT_EQ(Captions(ListaBackSelections(tree, nullptr)), "A ");
  EXPECT_EQ(Captions(ListaBackSelections(tree, c1)), "C ");

  const TocTree empty;
  EXPECT_TRUE(ListaNextSelections(empty, nullptr).empty());
  EXPECT_TRUE(ListaBackSelections(empty, nullptr).empty());

  TocTree one;
  const TocNode& only = Add(one.top_level, nullptr, "Only");
  EXPECT_EQ(Captions(ListaNextSelections(one, &only)), "- Only ");  // reopens the only page
}

TEST(StepActions, FirstRuleThatApplies) {
  struct Case {
    char flag27, flag20;
    bool history;
    StepAction action;
  };
  const std::vector<Case> cases = {
      {'1', '1', true, StepAction::kEnableTimer}, {'1', '0', false, StepAction::kEnableTimer},
      {'0', '1', true, StepAction::kTocStep},     {'\0', '1', false, StepAction::kTocStep},
      {'0', '0', true, StepAction::kHistory},     {'0', '0', false, StepAction::kNothing},
      {'0', '2', true, StepAction::kHistory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackAction(c.flag27, c.flag20, c.history), c.action);
    EXPECT_EQ(NextAction(c.flag27, c.flag20, c.history), c.action);
  }
  EXPECT_TRUE(RecordsCommandStates('0'));
  EXPECT_FALSE(RecordsCommandStates('2'));
  EXPECT_FALSE(RecordsCommandStates('\0'));
}

}  // namespace
}  // namespace ebook
