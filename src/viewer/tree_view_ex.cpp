#include "viewer/tree_view_ex.h"

#include <vector>

#include <QHeaderView>

#include "viewer/qt_text.h"

namespace ebook {
namespace {

constexpr int kNodeRole = Qt::UserRole + 1;
// Qt's items free and lay out their children recursively; deeper nodes are shown at this depth.
constexpr int kMaxShownDepth = 256;

struct Pending {
  const TocNode* node;
  QTreeWidgetItem* parent;
  int depth;
};

}  // namespace

TTreeViewEx::TTreeViewEx(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(19);
  setRootIsDecorated(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TTreeViewEx::LoadTree(MemoryStream* stream) {
  if (stream == nullptr) return;
  clear();
  ebook::LoadTree(*stream, tree_);
  // Without recursion: a stream may nest nodes as deep as its length allows.
  std::vector<Pending> pending;
  for (const auto& node : tree_.top_level) pending.push_back({node.get(), nullptr, 0});
  std::vector<QTreeWidgetItem*> top_items;
  for (size_t at = 0; at < pending.size(); ++at) {
    const Pending entry = pending[at];
    auto* item = entry.parent ? new QTreeWidgetItem(entry.parent) : new QTreeWidgetItem();
    if (!entry.parent) top_items.push_back(item);
    item->setText(0, BookText(entry.node->caption));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry.node)));
    const bool at_limit = entry.depth + 1 >= kMaxShownDepth;
    QTreeWidgetItem* child_parent = at_limit ? (entry.parent ? entry.parent : item) : item;
    const int child_depth = at_limit ? entry.depth : entry.depth + 1;
    for (const auto& child : entry.node->children)
      pending.push_back({child.get(), child_parent, child_depth});
  }
  addTopLevelItems(QList<QTreeWidgetItem*>(top_items.begin(), top_items.end()));
}

const TocNode* TTreeViewEx::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<const TocNode*>(item->data(0, kNodeRole).value<quintptr>());
}

}  // namespace ebook
