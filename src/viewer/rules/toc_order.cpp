#include "viewer/rules/toc_order.h"

namespace ebook {

namespace {

using Siblings = std::vector<std::unique_ptr<TocNode>>;

const Siblings& SiblingsOf(const TocTree& tree, const TocNode& node) {
  return node.parent ? node.parent->children : tree.top_level;
}

// Index of `node` among its siblings.
size_t IndexOf(const Siblings& siblings, const TocNode& node) {
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == &node) return i;
  }
  return siblings.size();
}

}  // namespace

const TocNode* FirstNode(const TocTree& tree) {
  return tree.top_level.empty() ? nullptr : tree.top_level.front().get();
}

const TocNode* NextInPreOrder(const TocTree& tree, const TocNode& node) {
  if (!node.children.empty()) return node.children.front().get();
  for (const TocNode* at = &node; at != nullptr; at = at->parent) {
    const Siblings& siblings = SiblingsOf(tree, *at);
    const size_t index = IndexOf(siblings, *at);
    if (index + 1 < siblings.size()) return siblings[index + 1].get();
  }
  return nullptr;
}

const TocNode* PreviousInPreOrder(const TocTree& tree, const TocNode& node) {
  const Siblings& siblings = SiblingsOf(tree, node);
  const size_t index = IndexOf(siblings, node);
  if (index == 0 || index >= siblings.size()) return node.parent;
  const TocNode* last = siblings[index - 1].get();
  while (!last->children.empty()) last = last->children.back().get();
  return last;
}

}  // namespace ebook
