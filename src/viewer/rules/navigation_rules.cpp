#include "viewer/rules/navigation_rules.h"

#include "viewer/rules/toc_order.h"

namespace ebook {

namespace {

StepAction Step(char flag27, char flag20, bool history_allows) {
  if (flag27 == '1') return StepAction::kEnableTimer;
  if (flag20 == '1') return StepAction::kTocStep;
  if (history_allows) return StepAction::kHistory;
  return StepAction::kNothing;
}

}  // namespace

StepAction BackAction(char flag27, char flag20, bool can_go_back) {
  return Step(flag27, flag20, can_go_back);
}

StepAction NextAction(char flag27, char flag20, bool can_go_forward) {
  return Step(flag27, flag20, can_go_forward);
}

std::vector<const TocNode*> ListaNextSelections(const TocTree& tree, const TocNode* selected) {
  const TocNode* first = FirstNode(tree);
  if (first == nullptr) return {};
  std::vector<const TocNode*> selections;
  if (selected == nullptr) {
    selections.push_back(first);
    selected = first;
  }
  const TocNode* next = NextInPreOrder(tree, *selected);
  selections.push_back(next);
  if (next == nullptr) selections.push_back(first);
  return selections;
}

std::vector<const TocNode*> ListaBackSelections(const TocTree& tree, const TocNode* selected) {
  const TocNode* first = FirstNode(tree);
  if (first == nullptr) return {};
  if (selected == nullptr) return {first};
  return {PreviousInPreOrder(tree, *selected)};
}

}  // namespace ebook
