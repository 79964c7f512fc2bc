#include "viewer/rules/toc_follow.h"

#include "units/byte_text.h"

namespace ebook {

PageKey EntryKey(std::string_view page_name) {
  page_name = TrimBlankAndControl(page_name);
  std::string_view anchor;
  if (const size_t hash = page_name.find('#'); hash != std::string_view::npos) {
    anchor = page_name.substr(hash + 1);
    page_name = page_name.substr(0, hash);
  }
  if (const size_t query = page_name.find('?'); query != std::string_view::npos)
    page_name = page_name.substr(0, query);
  return ShownKey(UndoPercentEscapes(page_name), UndoPercentEscapes(anchor));
}

PageKey ShownKey(std::string_view name, std::string_view anchor) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return {UpperAsciiLetters(name), Bytes(anchor)};
}

TocPageIndex::TocPageIndex(const TocTree& tree) {
  // Depth first without recursion: a stream may nest nodes as deep as its length allows.
  std::vector<const TocNode*> pending;
  for (auto node = tree.top_level.rbegin(); node != tree.top_level.rend(); ++node)
    pending.push_back(node->get());
  while (!pending.empty()) {
    const TocNode* node = pending.back();
    pending.pop_back();
    if (const std::optional<Bytes> page = TocPageName(node->data)) {
      PageKey key = EntryKey(*page);
      if (!key.name.empty()) by_name_[key.name].emplace_back(std::move(key.anchor), node);
    }
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
      pending.push_back(child->get());
  }
}

const TocNode* TocPageIndex::Find(const PageKey& page) const {
  const auto found = by_name_.find(page.name);
  if (found == by_name_.end()) return nullptr;
  const auto& nodes = found->second;
  for (const auto& [anchor, node] : nodes)
    if (anchor == page.anchor) return node;
  for (const auto& [anchor, node] : nodes)
    if (anchor.empty()) return node;
  return nodes.front().second;
}

}  // namespace ebook
